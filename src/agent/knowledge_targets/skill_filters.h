#pragma once
// Which assistant skills a prompt lists. Pure, over the skills listing.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "skills/skill_entry.h"

namespace orvane::agent {

// Enabled skills of the assistant scope, in list order: every user skill,
// and the built-ins not named in `hidden_builtins`.
std::vector<const skills::SkillEntry*> assistant_prompt_skills(const std::vector<skills::SkillEntry>& skills,
                                                               std::initializer_list<std::string_view> hidden_builtins);

// The chat's selection: the built-ins "语音修改" and "zov" are hidden.
std::vector<const skills::SkillEntry*> filter_prompt_skills(const std::vector<skills::SkillEntry>& skills);

}  // namespace orvane::agent
