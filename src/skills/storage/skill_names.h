#pragma once
// The naming rules of skill folders: a skill's name is its folder's name, so
// it must be a portable file name.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::skills {

inline constexpr std::size_t kMaxSkillNameBytes = 200;

// Nothing, or the message of the first rule the name breaks.
Result<void> validate_skill_name(std::string_view name);

// A name that may address an existing folder in a scope folder (a save's
// previous name, a delete's name): not empty, no separator, colon or control
// character, not ending in "." or " " (so never "." or "..").
Result<void> check_plain_folder_name(std::string_view name);

// `name`, or the first of "name-2", "name-3", ... not in `used`.
std::string unique_skill_name(std::string_view name, const std::vector<std::string>& used);

}  // namespace orvane::skills
