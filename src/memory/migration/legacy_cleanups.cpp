/*
 * Clears away what older layouts left in the memory folder, in three separate passes: the
 * ".orvane" subfolder, core backups in earlier places, and preference.md. Each pass looks at the
 * disk to see whether it has work and can be run again; the preference pass also leaves a marker
 * file that ends it for good. Files are moved by rename with a copy as fallback, and the last two
 * passes put backups in the same folder. Errors that stop a pass are returned, while a single file
 * that cannot be moved is only logged.
 */
#include "memory/migration/legacy_cleanups.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <vector>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/migration/legacy_frontmatter.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/learning_backups.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/memory_file_write.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kKeptBackups = 5;

// Beside learning's backups of core files, where a clear of the Total Recall store does not reach.
fs::path core_backup_dir(const fs::path& memory) { return learning_backups_dir(memory.parent_path(), "core"); }
// Where earlier starts put them: inside the Total Recall store, which a clear deletes.
fs::path earlier_core_backup_dir(const fs::path& memory) { return memory / ".total-recall" / "agent" / "backups" / "core"; }

// A clock set before 1970 gives 0, since the cast would turn a negative count into a huge number.
std::uint64_t unix_time_millis() {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return millis.count() < 0 ? 0 : static_cast<std::uint64_t>(millis.count());
}

// How a file reached its new place: renamed (no errors), copied after the
// rename failed (the rename's error), or not moved at all (both errors).
struct FileMove {
  // Set whenever the rename failed, so it holds a value in each case where moved() is false; the
  // log calls dereference it on that ground.
  std::optional<std::string> rename_error;
  std::optional<std::string> copy_error;
  bool moved() const { return !copy_error; }
};

// Renames, or copies and deletes the source when the rename fails.
FileMove move_file(const fs::path& from, const fs::path& to) {
  std::error_code rename_error;
  fs::rename(from, to, rename_error);
  if (!rename_error) return {};
  std::error_code copy_error;
  // Overwrites as a POSIX rename does, so both ways treat an existing target alike.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, copy_error);
  if (copy_error) return {core::system_error_text(rename_error), core::system_error_text(copy_error)};
  std::error_code ignored;
  // The copy already exists, so the file counts as moved even if its source cannot be deleted.
  fs::remove(from, ignored);
  return {core::system_error_text(rename_error), std::nullopt};
}

// Handles the backups of one stem, so that "user" and "preference" files are counted apart. The
// callback gives the number parsed from the entry's name, or nullopt for an entry that does not
// parse for this stem.
void prune_core_backups(const fs::path& backups, std::string_view stem) {
  prune_learning_backups(backups, kKeptBackups, [stem](const fs::path& entry) -> std::optional<std::uint64_t> {
    auto parsed = parse_core_backup_entry(stem, entry);
    if (!parsed) return std::nullopt;
    return parsed->first;
  });
}

std::string preference_backup_name(const fs::path& backups) {
  std::string name = fmt::format("preference.{}.backup.md", unix_time_millis());
  // Two backups can fall in the same millisecond. If "preference.1000.backup.md" exists, the next
  // try is "preference.1000.1.backup.md" when the clock still reads 1000, with n growing until a
  // name is free.
  for (std::uint64_t n = 1; path_exists(backups / name); ++n) {
    name = fmt::format("preference.{}.{}.backup.md", unix_time_millis(), n);
  }
  return name;
}

// Trimmed parts of the preference: the file's text, then the configured text unless one holds the other.
std::vector<std::string> preference_parts(const std::optional<std::string>& file_text,
                                          const std::optional<std::string>& preference) {
  std::vector<std::string> parts;
  if (file_text) {
    const std::string_view trimmed = core::trim_white_space(*file_text);
    if (!trimmed.empty()) parts.emplace_back(trimmed);
  }
  if (preference) {
    const std::string_view trimmed = core::trim_white_space(*preference);
    // Keeps the same wish from appearing twice: with "Be brief." in the file and "Be brief"
    // configured, only the file's text is kept.
    const bool overlaps = std::ranges::any_of(parts, [&](const std::string& part) {
      return part.find(trimmed) != std::string::npos || trimmed.find(part) != std::string_view::npos;
    });
    if (!trimmed.empty() && !overlaps) parts.emplace_back(trimmed);
  }
  return parts;
}

}  // namespace

bool is_legacy_core_backup_name(std::string_view file_name) {
  // The two ends may share a dot, so "user.backup.md" matches as well as "user.1000.backup.md".
  return (file_name.starts_with("user.") || file_name.starts_with("preference.")) && file_name.ends_with(".backup.md");
}

Result<bool> retire_legacy_memory_subdir() {
  auto memory = ensure_memory_dir();
  if (!memory) return fail(memory.error());
  const fs::path legacy = *memory / ".orvane";
  std::error_code error;
  const fs::file_status status = fs::symlink_status(legacy, error);
  if (!fs::exists(status)) return false;
  const fs::path inner_marker = legacy / kStripMarker;
  const fs::path marker = *memory / kStripMarker;
  // The status describes the entry itself, so no marker is taken through a link. A marker already
  // in the memory folder is left alone.
  if (status.type() == fs::file_type::directory && path_exists(inner_marker) && !path_exists(marker)) {
    const FileMove move = move_file(inner_marker, marker);
    if (!move.moved()) {
      log::warn(kMigrationLog, "[Migration] Failed to preserve legacy marker (rename: {}, copy: {})",
                *move.rename_error, *move.copy_error);
    } else if (move.rename_error) {
      log::debug(kMigrationLog, "[Migration] Copied legacy strip-frontmatter marker to root (rename failed: {})",
                 *move.rename_error);
    } else {
      log::debug(kMigrationLog, "[Migration] Moved legacy strip-frontmatter marker to root");
    }
  }
  // remove_all removes links as links: a link to a folder elsewhere never has its target emptied.
  fs::remove_all(legacy, error);
  if (error) return fail("Failed to remove legacy .orvane/ dir: " + core::system_error_text(error));
  log::info(kMigrationLog, "[Migration] Retired memory/.orvane/ subdirectory");
  return true;
}

Result<std::uint64_t> relocate_legacy_core_backups() {
  auto memory = ensure_memory_dir();
  if (!memory) return fail(memory.error());
  // Collects from both earlier places before the target folder is created; with no candidates
  // nothing on disk is touched.
  std::vector<fs::path> candidates = list_regular_files(*memory, is_legacy_core_backup_name);
  std::ranges::move(list_regular_files(earlier_core_backup_dir(*memory), is_legacy_core_backup_name),
                    std::back_inserter(candidates));
  if (candidates.empty()) return 0;
  const fs::path backups = core_backup_dir(*memory);
  std::error_code error;
  fs::create_directories(backups, error);
  if (error) return fail("Failed to create core backup dir: " + core::system_error_text(error));
  std::uint64_t moved = 0;
  for (const fs::path& candidate : candidates) {
    if (const FileMove move = move_file(candidate, backups / candidate.filename()); !move.moved()) {
      // One stubborn file does not stop the others. It stays where it was and is a candidate again
      // on the next run.
      log::warn(kMigrationLog, "[Migration] Failed to relocate legacy core backup {} (rename: {}, copy: {})",
                candidate.string(), *move.rename_error, *move.copy_error);
    } else {
      ++moved;
    }
  }
  // Runs after the moves, so the limit applies to relocated backups and those already in the
  // folder together.
  prune_core_backups(backups, "user");
  prune_core_backups(backups, "preference");
  return moved;
}

Result<bool> merge_legacy_preference_into_style(const std::optional<std::string>& preference) {
  auto memory = ensure_memory_dir();
  if (!memory) return fail(memory.error());
  std::error_code error;
  fs::create_directories(*memory, error);
  if (error) return fail("Failed to create memory directory: " + core::system_error_text(error));
  const fs::path marker = *memory / ".preference_migrated_to_style_v07";
  // Either marker ends the pass before anything is read.
  if (path_exists(marker) || path_exists(*memory / ".preference_merged_into_user")) {
    log::debug(kMigrationLog, "[Migration] legacy preference retirement already completed");
    return false;
  }
  const fs::path preference_file = *memory / "preference.md";
  std::optional<std::string> file_text;
  if (path_exists(preference_file)) {
    auto read = core::read_file_bytes(preference_file);
    // Stops before the first change, so an unreadable preference.md stays in place with no marker
    // written.
    if (!read) return fail("Failed to read preference.md: " + core::system_error_text(read.error()));
    file_text = std::move(*read);
  }
  std::string merged;
  for (const std::string& part : preference_parts(file_text, preference)) {
    if (!merged.empty()) merged += "\n\n";
    merged += part;
  }
  const fs::path style = *memory / "style.md";
  // Held until the function returns, so the check for an empty style.md and the write belong
  // together.
  const auto held = lock_memory_file(style);  // the app is up: a style saved meanwhile is not replaced
  const std::string style_text = core::read_file_bytes(style).value_or("");
  // A style.md that already has text wins, and the old preference then survives only in the
  // backup. This also keeps a repeated run from adding the text again.
  if (!merged.empty() && core::trim_white_space(style_text).empty()) {
    if (auto written = write_file_atomically(style, merged + "\n"); !written) {
      return fail("Failed to write style.md: " + written.error());
    }
  }
  // Nothing to migrate. No marker is written, so a preference that turns up later is still picked
  // up.
  if (!file_text && merged.empty()) {
    log::debug(kMigrationLog, "[Migration] preference.md retirement skipped");
    return false;
  }
  // A blank preference.md gets here too: it adds nothing to style.md but is backed up and removed
  // all the same.
  if (file_text) {
    const fs::path backups = core_backup_dir(*memory);
    fs::create_directories(backups, error);
    if (error) return fail("Failed to create core backup dir: " + core::system_error_text(error));
    // The backup holds the file's text untrimmed and must be written before the original is
    // deleted.
    if (auto written = write_file_atomically(backups / preference_backup_name(backups), *file_text); !written) {
      return fail("Failed to write preference.md backup: " + written.error());
    }
    fs::remove(preference_file, error);
    if (error) return fail("Failed to remove retired preference.md: " + core::system_error_text(error));
  }
  // Comes last on purpose: a failure in an earlier step leaves no marker, and the next run tries
  // again.
  if (auto written = write_file_atomically(marker, ""); !written) {
    return fail("Failed to write preference retirement marker: " + written.error());
  }
  log::info(kMigrationLog, "[Migration] Migrated legacy preference memory into style.md");
  return true;
}

}  // namespace orvane::memory
