#include "skills/skills_cache.h"

#include <memory>

namespace orvane::skills {

state::SkillList to_cached_skills(std::vector<SkillEntry> skills) {
  state::SkillList cached;
  cached.reserve(skills.size());
  for (SkillEntry& skill : skills) cached.push_back(std::make_shared<const SkillEntry>(std::move(skill)));
  return cached;
}

std::vector<SkillEntry> cached_skills(const state::AppState& state) {
  if (!state.skills) return {};
  const state::SkillList cached = state.skills->get();
  std::vector<SkillEntry> copy;
  copy.reserve(cached.size());
  for (const auto& skill : cached) copy.push_back(*skill);
  return copy;
}

void replace_cached_skills(const state::AppState& state, std::vector<SkillEntry> skills) {
  if (state.skills) state.skills->set(to_cached_skills(std::move(skills)));
}

}  // namespace orvane::skills
