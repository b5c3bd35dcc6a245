#pragma once
// The skills list that AppState caches for the dictation paths: filled at
// start-up, replaced whole by the skills commands, copied by its readers.
#include <vector>

#include "config/state/app_state.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

config::SkillList to_cached_skills(std::vector<SkillEntry> skills);

// A copy of the cached list, taken under its lock; empty when there is no cell.
std::vector<SkillEntry> cached_skills(const config::AppState& state);

void replace_cached_skills(const config::AppState& state, std::vector<SkillEntry> skills);

}  // namespace orvane::skills
