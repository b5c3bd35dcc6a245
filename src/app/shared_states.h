#pragma once
// The shared states the composition root builds before the subsystems and
// hands to each that needs them: AppState, the recording session's state,
// the dictation's and the skills cache. Each is also registered as a managed
// value.
#include <memory>

#include "app/managed_states.h"
#include "dictation/dictation_state.h"
#include "recording/recording_state.h"
#include "skills/skills_cache.h"
#include "state/app_state.h"

namespace orvane::app {

struct SharedStates {
  std::shared_ptr<state::AppState> app;
  std::shared_ptr<recording::RecordingState> recording;
  std::shared_ptr<dictation::DictationState> dictation;
  std::shared_ptr<skills::SkillsCache> skills;
};

// `app` with a new, idle recording state and dictation state beside it, and
// the skills cache filled with `skills`.
SharedStates shared_states_over(std::shared_ptr<state::AppState> app, std::vector<skills::SkillEntry> skills = {});

// Registers them in their slots (set-up does it once).
void manage_shared_states(ManagedStates& managed, const SharedStates& states);
// The ones registered in `managed` (empty before set-up registered them).
SharedStates shared_states_of(const ManagedStates& managed);

}  // namespace orvane::app
