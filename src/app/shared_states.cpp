#include "app/shared_states.h"

namespace orvane::app {

SharedStates shared_states_over(std::shared_ptr<state::AppState> app, std::vector<skills::SkillEntry> skills) {
  return {std::move(app), std::make_shared<recording::RecordingState>(), std::make_shared<dictation::DictationState>(),
          std::make_shared<skills::SkillsCache>(std::move(skills))};
}

void manage_shared_states(ManagedStates& managed, const SharedStates& states) {
  managed.state.manage(states.app);
  managed.recording_state.manage(states.recording);
  managed.dictation_state.manage(states.dictation);
  managed.skills.manage(states.skills);
}

SharedStates shared_states_of(const ManagedStates& managed) {
  return {managed.state.get(), managed.recording_state.get(), managed.dictation_state.get(), managed.skills.get()};
}

}  // namespace orvane::app
