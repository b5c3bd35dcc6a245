/*
 * Gathers notes from memory/notes and from the memory folder itself into the knowledge folder, and
 * renames files with generated names after their titles. flatten_legacy_notes_dir runs the steps
 * in order: the old folder is renamed, emptied and removed, then loose notes are moved, then both
 * remaining folders get a renaming pass. Renames and moves go through rename_no_replace, so a name
 * taken in the meantime makes the step fail and does not cost a note. Trouble with a single file
 * is logged and the file stays where it was.
 */
#include "memory/migration/note_folder_flatten.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/migration/legacy_cleanups.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// The whole listing first, so that no folder is listed while its files move.
Result<std::vector<fs::path>> collect_dir_entries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return fail(core::system_error_text(error));
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : entries) paths.push_back(entry.path());
  return paths;
}

// The length follows from the parts: "note_" is 5, the hexadecimal digits 8 and ".md" 3, together
// 16, as in "note_1a2b3c4d.md".
bool is_legacy_note_name(std::string_view name) {
  if (name.size() != 16 || !name.starts_with("note_") || !name.ends_with(".md")) return false;
  // The cast is needed because isxdigit is undefined for negative values, which a plain char can
  // have for bytes outside ASCII.
  for (const char c : name.substr(5, 8)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The title line of a front-matter block within its first 20 lines, quotes removed.
std::optional<std::string> front_matter_title(std::string_view text) {
  std::string_view t = core::trim_white_space_start(text);
  if (!t.starts_with("---")) return std::nullopt;
  // `at` is the line feed before the line to look at, so the opening "---" line is skipped. A last
  // line without a line feed is still read, and then `at` becomes npos and ends the loop.
  std::size_t at = t.find('\n');
  for (int line_number = 0; line_number < 20 && at != std::string_view::npos; ++line_number) {
    const std::size_t end = t.find('\n', at + 1);
    std::string_view line = t.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The block is over without a title; a "title:" further down belongs to the body.
    if (core::trim_white_space(line) == "---") return std::nullopt;
    if (line.starts_with("title:")) {
      std::string_view value = core::trim_white_space(line.substr(6));
      // The length check keeps a lone quote from being taken as both opening and closing one. The
      // value "Plan" in double quotes becomes Plan, while unequal quotes stay.
      if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      if (value.empty()) return std::nullopt;
      return std::string(value);
    }
    at = end;
  }
  return std::nullopt;
}

// Returns how many files got a new name. A missing folder gives zero and one that cannot be listed
// an error; files that cannot be read or renamed are logged and left out of the count.
Result<std::uint64_t> rename_legacy_note_files(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return 0;
  auto entries = collect_dir_entries(folder);
  if (!entries) return fail(fmt::format("Failed to read dir {}: {}", folder.string(), entries.error()));
  std::uint64_t renamed = 0;
  for (const fs::path& path : *entries) {
    const std::string name = path.filename().string();
    if (!core::checked_utf8(name) || !is_legacy_note_name(name)) continue;
    auto bytes = core::read_file_bytes(path);
    if (!bytes || !core::checked_utf8(*bytes)) {
      log::warn(kMigrationLog, "[Migration] Cannot read {}: {}", path.string(),
                bytes ? "stream did not contain valid UTF-8" : core::system_error_text(bytes.error()));
      continue;
    }
    // A note without a usable title falls back on its own digits: "note_1a2b3c4d.md" is then named
    // from "1a2b3c4d".
    const std::string title = front_matter_title(*bytes).value_or(name.substr(5, 8));
    auto unique = unique_note_file_name(folder, note_file_stem_from_title(title), path);
    if (!unique) {
      log::warn(kMigrationLog, "[Migration] Cannot resolve unique name for {}: {}", path.string(), unique.error());
      continue;
    }
    // The name found can be the one the file already has; renaming it to itself would gain nothing
    // and must not count.
    if (*unique == name) continue;
    // The name was free when it was looked up but may be taken by now, so the rename itself has to
    // refuse an existing target. Zero means success.
    if (const int failure = core::rename_no_replace(path, folder / *unique)) {
      log::warn(kMigrationLog, "[Migration] Failed to rename {} → {}: {}", path.string(), (folder / *unique).string(),
                core::system_error_text(failure));
    } else {
      log::info(kMigrationLog, "[Migration] Renamed {} → {}", name, *unique);
      ++renamed;
    }
  }
  return renamed;
}

// Moves one file into the knowledge folder; a name taken by another file gets "(from <origin>)".
bool move_note(const fs::path& file, const fs::path& knowledge, std::string_view origin) {
  const std::string name = file.filename().string();
  fs::path destination = knowledge / name;
  std::error_code error;
  // Looks at the entry itself and does not follow links, so a link whose target is gone still
  // counts as a taken name.
  if (fs::exists(fs::symlink_status(destination, error))) {
    // Source and destination are one file here, so there is nothing to move, and a second name
    // would only rename the note.
    if (same_file_path(file, destination)) {
      log::debug(kMigrationLog, "[Migration] Skip same-file: {}", file.string());
      return false;
    }
    // The ending is cut in a loop, so "a.md.md" gives "a". A "plan.md" from the old folder that
    // meets another "plan.md" asks for the stem "plan (from notes)".
    std::string stem = name;
    while (stem.ends_with(".md")) stem.resize(stem.size() - 3);
    auto unique = unique_note_file_name(knowledge, fmt::format("{} (from {})", stem, origin), std::nullopt);
    if (!unique) {
      log::warn(kMigrationLog, "[Migration] Cannot resolve name for {}: {}", file.string(), unique.error());
      return false;
    }
    destination = knowledge / *unique;
    // Never over a note saved under that name meanwhile: the app is up.
    error = std::error_code(core::rename_no_replace(file, destination), std::generic_category());
    if (!error) {
      log::info(kMigrationLog, "[Migration] Moved (collision) {} → {}", file.string(), destination.string());
      return true;
    }
  } else {
    // Although the name was free a moment ago, the move still refuses to replace; if a note took
    // it since, the file stays and the warning below reports it.
    error = std::error_code(core::rename_no_replace(file, destination), std::generic_category());
    if (!error) {
      log::info(kMigrationLog, "[Migration] Moved {} → {}", file.string(), destination.string());
      return true;
    }
  }
  log::warn(kMigrationLog, "[Migration] Failed to move {} → {}: {}", file.string(), destination.string(),
            core::system_error_text(error));
  return false;
}

// Moves the files lying directly in `source` and returns how many went. With
// `only_knowledge_notes` the choice is narrow, as the memory folder also holds core files and
// their backups; without it every entry with the extension ".md" goes. `origin` is used only to
// tell apart names that collide.
Result<std::uint64_t> move_notes(const fs::path& source, const fs::path& knowledge, std::string_view origin,
                                 bool only_knowledge_notes) {
  std::error_code error;
  // A folder that already exists is no error here.
  fs::create_directories(knowledge, error);
  if (error) {
    return fail(fmt::format("Failed to create note destination {}: {}", knowledge.string(),
                            core::system_error_text(error)));
  }
  auto entries = collect_dir_entries(source);
  if (!entries) return fail(fmt::format("Failed to read {}: {}", source.string(), entries.error()));
  std::uint64_t moved = 0;
  for (const fs::path& path : *entries) {
    // Names that are not valid UTF-8 stay behind, because the later steps treat the name as text.
    if (!core::checked_utf8(path.filename().string())) continue;
    // Loose core-file backups are no notes: the backup relocation moves them later.
    const bool candidate = only_knowledge_notes
                               ? is_knowledge_note_path(path) && !is_legacy_core_backup_name(path.filename().string())
                               : path.extension() == ".md";
    if (candidate && move_note(path, knowledge, origin)) ++moved;
  }
  return moved;
}

// The legacy folder memory/notes: renamed, moved and removed when empty; a link to elsewhere is left alone.
Result<std::uint64_t> flatten_notes_folder(const fs::path& notes, const fs::path& knowledge) {
  std::error_code error;
  if (!fs::exists(notes, error)) return 0;
  // The check above follows links, this one does not, so a link to a live folder is recognised as
  // a link before anything in it is renamed or moved.
  const fs::file_status status = fs::symlink_status(notes, error);
  if (error) {
    log::warn(kMigrationLog, "[Migration] Cannot stat {}: {}", notes.string(), core::system_error_text(error));
    return 0;
  }
  if (status.type() == fs::file_type::symlink) {
    log::warn(kMigrationLog, "[Migration] memory/notes is a symlink — skipping flatten to preserve external reference at {}",
              notes.string());
    return 0;
  }
  // Comes before the move, so that notes arrive under their titles and move_note settles clashes
  // between those names.
  auto renamed = rename_legacy_note_files(notes);
  if (!renamed) return fail(renamed.error());
  auto moved = move_notes(notes, knowledge, "notes", false);
  if (!moved) return fail(moved.error());
  std::error_code removal;
  // Removes the folder only if it is empty; with files left in it the call fails and they are
  // kept.
  if (fs::remove(notes, removal)) {
    log::info(kMigrationLog, "[Migration] Removed empty legacy notes dir: {}", notes.string());
  } else if (std::error_code listing; !fs::is_empty(notes, listing) || listing) {
    log::debug(kMigrationLog, "[Migration] Leaving legacy notes dir (not empty): {}: {}", notes.string(),
               core::system_error_text(removal));
  }
  // Counts steps and not files: a note that was renamed and then moved adds two.
  return *renamed + *moved;
}

}  // namespace

Result<std::uint64_t> flatten_legacy_notes_dir() {
  auto memory = ensure_memory_dir();
  if (!memory) return fail(memory.error());
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  auto total = flatten_notes_folder(*memory / "notes", *knowledge);
  if (!total) return fail(total.error());
  auto moved = move_notes(*memory, *knowledge, "memory", true);
  if (!moved) return fail(moved.error());
  *total += *moved;
  // Loose notes were moved without being renamed first, so the knowledge folder can hold generated
  // names again, and the memory folder may still have some. By now the moves are done, so a
  // failure here is logged and the count so far is still returned.
  for (const auto& [folder, failure] : {std::pair{*knowledge, "[Migration] knowledge legacy-filename pass failed: {}"},
                                        std::pair{*memory, "[Migration] legacy-filename pass failed: {}"}}) {
    auto renamed = rename_legacy_note_files(folder);
    if (renamed) *total += *renamed;
    else log::warn(kMigrationLog, fmt::runtime(failure), renamed.error());
  }
  if (*total > 0) log::info(kMigrationLog, "[Migration] Knowledge-dir + legacy-filename pass migrated {} note file(s)", *total);
  return *total;
}

}  // namespace orvane::memory
