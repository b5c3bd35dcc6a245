#include "skills/storage/skills_store.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "log/log.h"
#include "memory/storage/file_text.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/log_target.h"
#include "skills/parser/skill_file.h"
#include "skills/storage/skill_names.h"
#include "skills/storage/skill_paths.h"
#include "skills/storage/skills_state.h"

namespace orvane::skills {

namespace {

bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string system_text(const std::error_code& error) { return core::system_error_text(error); }

Result<void> write_skill_file(const fs::path& folder, const std::string& text) {
  if (auto written = core::stage_and_replace(folder / "SKILL.md", text); !written) {
    return fail("Failed to write SKILL.md: " + written.error().system_text);
  }
  return {};
}

// The folder of the skill: the previous one moved to the new name on a
// rename, so files beside SKILL.md go with it; otherwise created as needed.
Result<void> place_skill_folder(const fs::path& folder, const std::optional<fs::path>& previous) {
  std::error_code error;
  if (previous && fs::is_directory(*previous, error)) {
    if (fs::rename(*previous, folder, error); error) return fail("Failed to move skill directory: " + system_text(error));
    return {};
  }
  if (fs::create_directories(folder, error); error) return fail("Failed to create skill directory: " + system_text(error));
  return {};
}

}  // namespace

std::vector<SkillEntry> scan_skill_scope_dir(SkillScope scope) {
  std::vector<SkillEntry> found;
  auto scope_dir = skill_scope_dir(scope);
  if (!scope_dir) {
    log::warn(kLogTarget, "Failed to get scope directory for {}: {}", scope_debug_name(scope), scope_dir.error());
    return found;
  }
  auto folders = list_skill_folders(*scope_dir);
  if (!folders) {
    log::warn(kLogTarget, "Failed to read scope directory {}: {}", scope_dir->string(), folders.error());
    return found;
  }
  for (const SkillFolder& folder : *folders) {
    if (folder.name && folder.name->starts_with('.')) continue;
    const fs::path file = folder.path / "SKILL.md";
    if (!path_exists(file)) continue;
    auto text = memory::read_text_file(file);
    if (!text) {
      log::warn(kLogTarget, "Failed to read {}: {}", file.string(), text.error());
      continue;
    }
    auto parsed = parse_skill_front_matter(*text);
    if (!parsed) {
      log::warn(kLogTarget, "Failed to parse {}: {}", file.string(), parsed.error());
      continue;
    }
    std::string name = folder.name.value_or(parsed->meta.name);
    found.push_back(SkillEntry{std::move(name), std::move(parsed->meta.description), std::move(parsed->body), scope,
                               false, SkillSource::user});
  }
  return found;
}

std::vector<SkillEntry> list_skills() {
  const SkillStateMap states = read_skills_state();
  std::vector<SkillEntry> list = builtin_skills();
  for (SkillEntry& builtin : list) {
    if (is_default_skill(builtin.name)) continue;
    const auto state = states.find(skill_state_key(builtin.name, builtin.scope));
    if (state != states.end()) builtin.enabled = state->second.enabled;
  }
  const std::size_t builtin_count = list.size();
  std::set<std::string> builtin_keys;
  collect_skill_keys(builtin_keys, list);
  for (const SkillScope scope : kSkillScopes) {
    for (SkillEntry& skill : scan_skill_scope_dir(scope)) {
      if (builtin_keys.contains(skill_state_key(skill.name, skill.scope))) continue;
      const auto state = states.find(skill_state_key(skill.name, skill.scope));
      skill.enabled = state != states.end() && state->second.enabled;
      list.push_back(std::move(skill));
    }
  }
  std::ranges::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(builtin_count), list.end(), std::less{},
                           [&](const SkillEntry& skill) { return skill_order_key(states, skill); });
  return list;
}

Result<void> write_skill(const SkillEntry& skill, const std::optional<std::string>& previous_name) {
  const auto lock = lock_skills_state();
  return write_skill_held(skill, previous_name, lock);
}

Result<void> write_skill_held(const SkillEntry& skill, const std::optional<std::string>& previous_name,
                              const std::unique_lock<std::mutex>&) {
  if (skill.scope == SkillScope::voice_input && !is_builtin_skill(skill.name, SkillScope::voice_input)) {
    return fail("直接说不支持自定义技能");
  }
  if (auto valid = validate_skill_name(skill.name); !valid) return valid;
  if (is_builtin_skill(skill.name, skill.scope)) return fail(fmt::format("「{}」是内置技能名称，不能使用", skill.name));
  if (previous_name) {
    if (auto plain = check_plain_folder_name(*previous_name); !plain) return plain;
  }
  auto text = write_skill_front_matter({skill.name, skill.description}, skill.content);
  if (!text) return fail(text.error());

  auto scope_dir = skill_scope_dir(skill.scope);
  if (!scope_dir) return fail(scope_dir.error());
  const fs::path folder = *scope_dir / skill.name;
  const bool rename = previous_name && *previous_name != skill.name;
  if (path_exists(folder)) {
    if (!previous_name) return fail(fmt::format("Skill '{}' already exists in this scope", skill.name));
    if (rename) return fail(fmt::format("Cannot rename: skill '{}' already exists", skill.name));
  }
  // The state is read before anything moves, so an unusable state file stops the save untouched.
  auto states = read_skills_state_for_change();
  if (!states) return fail(states.error());
  std::optional<fs::path> previous_folder;
  if (rename) previous_folder = *scope_dir / *previous_name;
  if (auto placed = place_skill_folder(folder, previous_folder); !placed) return placed;
  if (auto written = write_skill_file(folder, *text); !written) return written;

  std::uint64_t created_at = unix_seconds_now();
  if (previous_name) {
    const auto previous = states->find(skill_state_key(*previous_name, skill.scope));
    if (previous != states->end()) created_at = previous->second.created_at;
  }
  if (rename) states->erase(skill_state_key(*previous_name, skill.scope));
  (*states)[skill_state_key(skill.name, skill.scope)] = SkillState{skill.enabled, created_at};
  if (auto saved = write_skills_state(*states); !saved) return saved;
  log::info(kLogTarget, "Saved skill '{}' to {}", skill.name, folder.string());
  return {};
}

Result<void> delete_skill_dir(std::string_view name, SkillScope scope) {
  if (is_builtin_skill(name, scope)) return fail(fmt::format("「{}」是内置技能，不能删除", name));
  if (auto plain = check_plain_folder_name(name); !plain) return plain;
  auto lock = lock_skills_state();
  auto scope_dir = skill_scope_dir(scope);
  if (!scope_dir) return fail(scope_dir.error());
  const fs::path folder = *scope_dir / name;
  if (path_exists(folder)) {
    std::error_code error;
    if (fs::remove_all(folder, error); error) return fail("Failed to delete skill directory: " + system_text(error));
  }
  auto states = read_skills_state_for_change();
  if (!states) return fail(states.error());
  states->erase(skill_state_key(name, scope));
  if (auto saved = write_skills_state(*states); !saved) return saved;
  log::info(kLogTarget, "Deleted skill '{}' from scope {}", name, scope_debug_name(scope));
  return {};
}

Result<void> set_skill_enabled(std::string_view name, SkillScope scope, bool enabled) {
  if (is_default_skill(name)) return fail(fmt::format("「{}」是默认技能，不能切换状态", name));
  auto lock = lock_skills_state();
  auto states = read_skills_state_for_change();
  if (!states) return fail(states.error());
  SkillState& state = (*states)[skill_state_key(name, scope)];
  state.enabled = enabled;
  return write_skills_state(*states);
}

}  // namespace orvane::skills
