/*
 * Turns the entries of a legacy skills.json into one SKILL.md folder each plus a record in the
 * shared state map, then renames the source so the conversion is not repeated. The text is parsed
 * in full before the first entry is written, and the state lock is held from reading the map to
 * saving it. The rename comes last: a failure returned before it leaves skills.json in place for
 * the next start-up. Folders that already hold a SKILL.md are kept, so a repeated run does not
 * overwrite them.
 */
#include "skills/migration/legacy_skills.h"

#include <map>
#include <tuple>

#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/record.h"
#include "log/log.h"
#include "memory/storage/file_text.h"
#include "skills/log_target.h"
#include "skills/parser/skill_file.h"
#include "skills/storage/skill_names.h"
#include "skills/storage/skill_paths.h"
#include "skills/storage/skills_state.h"

namespace orvane::json {

template <>
struct RecordTraits<skills::LegacySkillEntry> {
  using R = skills::LegacySkillEntry;
  static constexpr std::string_view name = "LegacySkillEntry";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),           field("name", &R::name),   field("content", &R::content),
      field("enabled", &R::enabled), field("scope", &R::scope), field("created_at", &R::created_at),
  };
};

}  // namespace orvane::json

namespace orvane::skills {

namespace {

namespace fs = std::filesystem;

Result<fs::path> legacy_skills_json_path() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  return *config_dir / "skills.json";
}

// Resolves each scope folder up front, so a failure ends the migration before the state is read or
// an entry written.
Result<void> ensure_scope_dirs() {
  for (const SkillScope scope : kSkillScopes) {
    if (auto dir = skill_scope_dir(scope); !dir) return fail(dir.error());
  }
  return {};
}

// Writes one entry's folder and file; a failure is logged and the entry skipped.
// Returns whether the entry's state should be recorded.
bool write_legacy_skill(const fs::path& scope_dir, const std::string& name, const LegacySkillEntry& entry) {
  const fs::path folder = scope_dir / name;
  std::error_code error;
  // An existing folder is no error here, so the error code is tested and not the returned flag.
  if (fs::create_directories(folder, error); error) {
    log::warn(kLogTarget, "Failed to create directory for skill '{}': {}", name, core::system_error_text(error));
    return false;
  }
  // symlink_status does not follow links, so even a dangling link counts as present and is left
  // alone. The result is true because the skill's state should still be recorded.
  if (fs::exists(fs::symlink_status(folder / "SKILL.md", error))) {
    log::debug(kLogTarget, "Skill '{}' already exists, skipping", name);
    return true;
  }
  // The folder name becomes the front matter's name; the entry's original name lives on as the
  // description.
  auto text = write_skill_front_matter({name, entry.name}, entry.content);
  if (!text) {
    log::warn(kLogTarget, "Failed to serialize skill '{}': {}", name, text.error());
    return false;
  }
  if (auto written = core::stage_and_replace(folder / "SKILL.md", *text); !written) {
    log::warn(kLogTarget, "Failed to write SKILL.md for '{}': {}", name, written.error().system_text);
    return false;
  }
  return true;
}

}  // namespace

Result<std::vector<LegacySkillEntry>> read_legacy_skills(std::string_view text) {
  return json::read_text<std::vector<LegacySkillEntry>>(text);
}

SkillScope legacy_skill_scope(std::string_view scope) {
  if (scope == "input_assistant") return SkillScope::voice_assistant;
  if (scope != "correction") log::warn(kLogTarget, "Unknown legacy scope '{}', defaulting to VoiceInput", scope);
  return SkillScope::voice_input;
}

// A path that cannot be resolved also reads as "no file", so the start-up then skips the
// conversion.
bool legacy_skills_json_exists() {
  auto path = legacy_skills_json_path();
  std::error_code error;
  return path && fs::exists(fs::symlink_status(*path, error));
}

Result<bool> migrate_legacy_skills_json() {
  auto path = legacy_skills_json_path();
  if (!path) return fail(path.error());
  std::error_code error;
  if (!fs::exists(fs::symlink_status(*path, error))) {
    log::debug(kLogTarget, "No legacy skills.json found, skipping migration");
    return false;
  }
  log::info(kLogTarget, "Starting migration from skills.json to SKILL.md format");
  auto text = memory::read_text_file(*path);
  if (!text) return fail("Failed to read legacy skills.json: " + text.error());
  if (core::trim_white_space(*text).empty()) {
    if (auto dirs = ensure_scope_dirs(); !dirs) return fail(dirs.error());
    backup_legacy_skills_json(*path);
    return true;
  }
  auto entries = read_legacy_skills(*text);
  if (!entries) return fail("Failed to parse legacy skills.json: " + entries.error());
  if (auto dirs = ensure_scope_dirs(); !dirs) return fail(dirs.error());

  auto lock = lock_skills_state();
  auto states = read_skills_state_for_change();
  if (!states) return fail(states.error());
  // Holds only names given out in this run, not folders on disk, so a name whose folder exists
  // from an earlier run reaches the check in write_legacy_skill.
  std::map<SkillScope, std::vector<std::string>> used_names;
  int invalid_names = 0;
  for (const LegacySkillEntry& entry : *entries) {
    const SkillScope scope = legacy_skill_scope(entry.scope);
    auto scope_dir = skill_scope_dir(scope);
    if (!scope_dir) return fail(scope_dir.error());
    std::string name(core::trim_white_space(entry.name));
    // One counter serves all scopes: an invalid name in dictation becomes "skill-1" and the next
    // one, in the assistant's scope, "skill-2".
    if (!validate_skill_name(name)) name = "skill-" + std::to_string(++invalid_names);
    std::vector<std::string>& used = used_names[scope];
    name = unique_skill_name(name, used);
    // Reserved before the write, so the name stays taken even when this entry is skipped.
    used.push_back(name);
    if (!write_legacy_skill(*scope_dir, name, entry)) continue;
    // A state already recorded under this key wins over the legacy flag.
    states->try_emplace(skill_state_key(name, scope), SkillState{entry.enabled, 0});
  }
  if (auto saved = write_skills_state(*states); !saved) return fail(saved.error());
  log::info(kLogTarget, "Migration completed: {} skills migrated", entries->size());
  backup_legacy_skills_json(*path);
  return true;
}

void backup_legacy_skills_json(const fs::path& path) {
  fs::path backup = path;
  // "skills.json" loses ".json" and gains ".json.bak", giving "skills.json.bak".
  backup.replace_extension("json.bak");
  std::error_code error;
  // A failed rename is only logged, and the migration still reports true; the next start-up finds
  // the file and converts it again.
  if (fs::rename(path, backup, error); error) {
    log::warn(kLogTarget, "Failed to rename legacy skills.json to .bak: {}", core::system_error_text(error));
    return;
  }
  log::info(kLogTarget, "Legacy skills.json renamed to skills.json.bak");
}

}  // namespace orvane::skills
