#pragma once
// The user's skills on disk merged with the built-ins, and the operations
// through which skills are created, renamed, deleted and switched. Blocking
// file work on the calling thread; changes to skills-state.json are
// serialised by lock_skills_state.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

// The readable skill folders of a scope, by folder name; never fails (logs).
std::vector<SkillEntry> scan_skill_scope_dir(SkillScope scope);

// Built-ins first in their own order, then the user skills oldest first
// (by created_at; equal times keep scan order). Never fails.
std::vector<SkillEntry> list_skills();

// Creates, edits (previous name = name) or renames (previous name differs)
// a user skill. `source` is ignored. A rename moves the folder with
// everything in it and keeps the creation time.
Result<void> write_skill(const SkillEntry& skill, const std::optional<std::string>& previous_name);
// The same for a caller that read the skill to change it and has held
// `held` (lock_skills_state) since, so no save in between is overwritten.
Result<void> write_skill_held(const SkillEntry& skill, const std::optional<std::string>& previous_name,
                              const std::unique_lock<std::mutex>& held);

Result<void> delete_skill_dir(std::string_view name, SkillScope scope);

// Writes a state entry for any name that is not a default skill's.
Result<void> set_skill_enabled(std::string_view name, SkillScope scope, bool enabled);

}  // namespace orvane::skills
