/*
 * Brings the skill folders into shape at start-up in a fixed order: legacy conversion, name repair
 * in each scope, then archiving of the voice-input folders that are not built in. Repair precedes
 * archiving, so a renamed folder is archived under its new name. Both steps load the state map
 * themselves, change it in memory while they work on the folders, and save it once at the end if
 * something changed. They rely on the state lock that run_skills_startup_migration holds around
 * them, which also lets archiving see what repair saved.
 */
#include "skills/migration/startup_maintenance.h"

#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/knowledge_scan.h"
#include "memory/storage/note_operations.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/log_target.h"
#include "skills/migration/legacy_skills.h"
#include "skills/parser/skill_file.h"
#include "skills/storage/skill_names.h"
#include "skills/storage/skill_paths.h"
#include "skills/storage/skills_state.h"

namespace orvane::skills {

namespace {

namespace fs = std::filesystem;

struct NamedFolder {
  fs::path path;
  std::string name;
};

// The folders of a scope with UTF-8 names; nothing when the scope folder
// cannot be resolved or listed.
std::vector<NamedFolder> scope_folders(SkillScope scope) {
  std::vector<NamedFolder> named;
  auto scope_dir = skill_scope_dir(scope);
  if (!scope_dir) return named;
  auto folders = list_skill_folders(*scope_dir);
  if (!folders) return named;
  for (SkillFolder& folder : *folders) {
    // Folders without a usable name are left out, so neither repair nor archiving touches them.
    if (folder.name) named.push_back({std::move(folder.path), std::move(*folder.name)});
  }
  return named;
}

// The state map of a change; when an unreadable file could not be kept aside
// the map is empty and must not be written.
struct StateForChange {
  SkillStateMap states;
  bool writable = true;
};

StateForChange state_for_change() {
  auto states = read_skills_state_for_change();
  // The folder work still goes ahead with an empty map; only the final save is dropped.
  if (!states) return {{}, false};
  return {std::move(*states), true};
}

// Replaces just the name and carries the description and body over. A file that cannot be read or
// parsed stays as it is, and the folder's rename stands regardless.
void rename_in_front_matter(const fs::path& file, const std::string& name) {
  auto text = memory::read_text_file(file);
  if (!text) return;
  auto parsed = parse_skill_front_matter(*text);
  if (!parsed) return;
  parsed->meta.name = name;
  auto rewritten = write_skill_front_matter(parsed->meta, parsed->body);
  if (rewritten) (void)core::write_file_atomically(file, *rewritten);
}

void repair_skill_folder_names() {
  StateForChange state = state_for_change();
  bool changed = false;
  for (const SkillScope scope : kSkillScopes) {
    // All valid names are gathered before the first rename, so a generated name cannot take one of
    // them. With a valid "skill-1" present, the first invalid folder also starts from "skill-1",
    // and unique_skill_name has to find another.
    std::vector<std::string> used;
    std::vector<NamedFolder> invalid;
    for (NamedFolder& folder : scope_folders(scope)) {
      if (validate_skill_name(folder.name)) {
        used.push_back(std::move(folder.name));
      } else {
        invalid.push_back(std::move(folder));
      }
    }
    int counter = 0;
    for (const NamedFolder& folder : invalid) {
      const std::string name = unique_skill_name("skill-" + std::to_string(++counter), used);
      const fs::path target = folder.path.parent_path() / name;
      std::error_code error;
      // On failure the state entry and front matter keep the old name along with the folder, and
      // the next start-up tries again.
      if (fs::rename(folder.path, target, error); error) {
        log::warn(kLogTarget, "Failed to rename '{}' to '{}': {}", folder.name, name, core::system_error_text(error));
        continue;
      }
      // The state moves with the folder, so the skill keeps its setting. A leftover entry under
      // the new key is replaced, since it belonged to some earlier folder; a skill without an
      // entry changes nothing.
      if (auto entry = state.states.extract(skill_state_key(folder.name, scope))) {
        state.states.insert_or_assign(skill_state_key(name, scope), entry.mapped());
        changed = true;
      }
      rename_in_front_matter(target / "SKILL.md", name);
      used.push_back(name);
      log::info(kLogTarget, "Repaired skill name: '{}' -> '{}'", folder.name, name);
    }
  }
  if (changed && state.writable) (void)write_skills_state(state.states);
}

// The note's title carries only the folder name, so the description goes above the body:
// description "d" and body "b" give "d", a blank line, then "b".
std::string archive_note_body(const SkillFile& skill) {
  if (skill.meta.description.empty()) return skill.body;
  return skill.meta.description + "\n\n" + skill.body;
}

// An archive note of this title exists already (usually this skill's, from a
// start-up whose folder removal failed). The folder goes only when that note
// holds the same text, so no instructions are lost.
bool archive_note_holds(const std::string& title, const std::string& body) {
  auto note = memory::load_note(title);
  // White space at either end does not count as a difference. A note that cannot be loaded gives
  // false, which keeps the folder.
  return note && core::trim_white_space(note->content) == core::trim_white_space(body);
}

// Whether the skill now lives in a knowledge note (and its folder may go).
bool archive_skill(const NamedFolder& folder) {
  auto text = memory::read_text_file(folder.path / "SKILL.md");
  if (!text) {
    log::warn(kLogTarget, "[Skills] Failed to read user skill '{}', skipping: {}", folder.name, text.error());
    return false;
  }
  auto skill = parse_skill_front_matter(*text);
  if (!skill) {
    log::warn(kLogTarget, "[Skills] Failed to parse user skill '{}', skipping: {}", folder.name, skill.error());
    return false;
  }
  const std::string title = "[技能归档] " + folder.name;
  const std::string body = archive_note_body(*skill);
  // Checked before creating, so a skill whose folder outlived an earlier start-up does not get a
  // second note.
  if (memory::note_title_exists(title)) {
    log::info(kLogTarget, "[Skills] Archive note for '{}' already exists, skipping creation", folder.name);
    return archive_note_holds(title, body);
  }
  if (auto note = memory::create_knowledge_note_with_content(title, body); !note) {
    log::warn(kLogTarget, "[Skills] Failed to archive skill '{}' to note, skipping: {}", folder.name, note.error());
    return false;
  }
  log::info(kLogTarget, "[Skills] Archived user skill '{}' to note", folder.name);
  return true;
}

// Each folder goes through note, removal and state entry in that order, so the text is in a note
// before its folder is deleted. A failure at one folder moves on to the next.
void archive_voice_input_user_skills() {
  StateForChange state = state_for_change();
  bool state_changed = false;
  int moved = 0;
  for (const NamedFolder& folder : scope_folders(SkillScope::voice_input)) {
    if (is_builtin_skill(folder.name, SkillScope::voice_input)) continue;
    if (!archive_skill(folder)) continue;
    std::error_code error;
    // If the removal fails, the state entry is kept too, since the folder may still be listed as a
    // skill.
    if (fs::remove_all(folder.path, error); error) {
      log::warn(kLogTarget, "[Skills] Failed to delete skill directory '{}': {}", folder.name,
                core::system_error_text(error));
      continue;
    }
    // erase returns 0 for a skill that had no entry; a run of only such skills does not rewrite
    // the state file.
    state_changed |= state.states.erase(skill_state_key(folder.name, SkillScope::voice_input)) > 0;
    ++moved;
  }
  if (state_changed && state.writable) {
    if (auto saved = write_skills_state(state.states); !saved) {
      log::error(kLogTarget, "[Skills] Failed to save states after skill migration: {}", saved.error());
    }
  }
  if (moved > 0) log::info(kLogTarget, "[Skills] Migrated {} voice_input user skill(s) to memory notes", moved);
}

}  // namespace

void run_skills_startup_migration() {
  if (legacy_skills_json_exists()) {
    auto migrated = migrate_legacy_skills_json();
    if (!migrated) {
      log::error(kLogTarget, "Skills migration failed: {}", migrated.error());
    } else if (*migrated) {
      log::info(kLogTarget, "Skills migration completed successfully");
    } else {
      log::debug(kLogTarget, "Skills migration skipped");
    }
  }
  // Taken only now because the conversion above takes the same lock for itself and has released it
  // on return. Both calls below need it held.
  auto lock = lock_skills_state();
  repair_skill_folder_names();
  archive_voice_input_user_skills();
}

}  // namespace orvane::skills
