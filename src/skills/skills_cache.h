#pragma once
// The skills list that AppState caches for the dictation paths: filled at
// start-up, replaced whole by the skills commands, copied by its readers.
#include <vector>

#include "skills/skill_entry.h"
#include "state/app_state.h"

namespace orvane::skills {

state::SkillList to_cached_skills(std::vector<SkillEntry> skills);

// A copy of the cached list, taken under its lock; empty when there is no cell.
std::vector<SkillEntry> cached_skills(const state::AppState& state);

void replace_cached_skills(const state::AppState& state, std::vector<SkillEntry> skills);

}  // namespace orvane::skills
