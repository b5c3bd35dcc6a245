#include "agent/knowledge_targets/skill_filters.h"

#include <algorithm>

namespace orvane::agent {

std::vector<const skills::SkillEntry*> assistant_prompt_skills(const std::vector<skills::SkillEntry>& skills,
                                                               std::initializer_list<std::string_view> hidden_builtins) {
  std::vector<const skills::SkillEntry*> listed;
  for (const skills::SkillEntry& skill : skills) {
    if (!skill.enabled || skill.scope != skills::SkillScope::voice_assistant) continue;
    const bool hidden = skill.source == skills::SkillSource::builtin &&
                        std::ranges::find(hidden_builtins, std::string_view(skill.name)) != hidden_builtins.end();
    if (!hidden) listed.push_back(&skill);
  }
  return listed;
}

std::vector<const skills::SkillEntry*> filter_prompt_skills(const std::vector<skills::SkillEntry>& skills) {
  return assistant_prompt_skills(skills, {"语音修改", "zov"});
}

}  // namespace orvane::agent
