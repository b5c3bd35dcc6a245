#pragma once
// The skills page's commands: list the skills, save, delete or switch one
// (each success refreshes the list AppState caches for the dictation paths),
// and open a scope's folder in the file manager.
#include <optional>
#include <string>
#include <vector>

#include "app/ipc/typed_command.h"
#include "skills/skill_entry_json.h"

namespace orvane::app::ipc {

struct SaveSkillArgs {
  skills::SkillEntry skill;
  std::optional<std::string> original_name;  // the name before a rename
  static constexpr auto fields() {
    return std::tuple{arg_field("skill", &SaveSkillArgs::skill),
                      arg_field("originalName", &SaveSkillArgs::original_name)};
  }
};
struct SkillArgs {
  std::string name;
  skills::SkillScope scope = skills::SkillScope::voice_input;
  static constexpr auto fields() {
    return std::tuple{arg_field("name", &SkillArgs::name), arg_field("scope", &SkillArgs::scope)};
  }
};
struct ToggleSkillArgs {
  std::string name;
  skills::SkillScope scope = skills::SkillScope::voice_input;
  bool enabled = false;
  static constexpr auto fields() {
    return std::tuple{arg_field("name", &ToggleSkillArgs::name), arg_field("scope", &ToggleSkillArgs::scope),
                      arg_field("enabled", &ToggleSkillArgs::enabled)};
  }
};
// The folder's name is checked by the body, which names a wrong one in its message.
struct SkillScopeArgs {
  std::string scope;
  static constexpr auto fields() { return std::tuple{arg_field("scope", &SkillScopeArgs::scope)}; }
};

Task<Answer<std::vector<skills::SkillEntry>>> get_skills(CommandCall call);
Task<void> save_skill(CommandCall call, SaveSkillArgs args);
Task<void> delete_skill(CommandCall call, SkillArgs args);
Task<void> toggle_skill(CommandCall call, ToggleSkillArgs args);
Task<void> open_skills_dir(CommandCall call, SkillScopeArgs args);

}  // namespace orvane::app::ipc
