#pragma once
// The six skills shipped in the program: two tidying styles of dictation and
// four assistant skills. Four of them are default skills: always enabled,
// never switched, never shown to the skills page.
#include <string_view>
#include <vector>

#include "skills/skill_entry.h"

namespace orvane::skills {

// Built on first use behind a once-guard, then shared read-only: voice-input
// texts first, then the assistant's, in table order. A text that does not
// parse is logged and left out.
const std::vector<SkillEntry>& builtin_skills();

// "轻度整理", "深度整理", "zov", "orvane-troubleshooting", byte for byte, any scope.
bool is_default_skill(std::string_view name);

// Whether a built-in of exactly this name and scope exists.
bool is_builtin_skill(std::string_view name, SkillScope scope);

// What the skills page sees: user skills and the built-ins that are not default skills, in order.
std::vector<SkillEntry> skills_for_front_end(const std::vector<SkillEntry>& skills);

// The voice assistant's skills: enabled `voice_assistant` entries in list
// order, less the built-ins "zov" and "orvane-troubleshooting".
std::vector<SkillEntry> assistant_context_skills(const std::vector<SkillEntry>& skills);

}  // namespace orvane::skills
