/*
 * Carries the entries of the old JSON dictionary into the Markdown core file, either as a whole
 * new file or line by line into an existing one. run_setup_dictionary_migration chooses between
 * the two and logs how it went. Both ways turn entries into text with dictionary_entry_line, so
 * the merge can recognise lines that an earlier migration wrote. The JSON file doubles as the sign
 * that work is left: it is renamed only after the Markdown text was written, so a failed run
 * leaves it for the next start.
 */
#include "memory/migration/legacy_dictionary.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "config/dictionary/dictionary_entry_json.h"
#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_file_write.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

Result<std::vector<config::DictionaryEntry>> read_legacy_entries(const fs::path& json_path) {
  auto bytes = core::read_file_bytes(json_path);
  if (!bytes) return fail("Failed to read legacy dictionary: " + core::system_error_text(bytes.error()));
  if (!core::checked_utf8(*bytes)) return fail("Failed to read legacy dictionary: stream did not contain valid UTF-8");
  // A blank file counts as a dictionary without entries; the JSON parser would reject empty text
  // and the file could then not be retired.
  if (core::trim_white_space(*bytes).empty()) return std::vector<config::DictionaryEntry>{};
  auto entries = json::read_text<std::vector<config::DictionaryEntry>>(*bytes);
  if (!entries) return fail("Failed to parse legacy dictionary JSON: " + entries.error());
  return entries;
}

// A dictionary line as an entry: trimmed, list markers and the blanks after them gone.
std::string_view line_entry(std::string_view line) {
  // Only the first run of markers goes: "- foo" gives "foo", "* - foo" gives "- foo", and a line
  // of nothing but markers, such as "---", gives an empty entry.
  line = core::trim_white_space(line);
  const std::size_t markers = line.find_first_not_of("-*");
  return markers == std::string_view::npos ? std::string_view{} : core::trim_white_space(line.substr(markers));
}

// A failure is only logged. The JSON file then stays, and the next merge finds its lines present
// and adds none of them twice.
void retire_legacy_json(const fs::path& config_dir) {
  std::error_code error;
  fs::rename(config_dir / "dictionary.json", config_dir / "dictionary.json.bak", error);
  if (error) {
    log::warn(kMigrationLog, "Failed to backup legacy dictionary: {}", core::system_error_text(error));
  } else {
    log::info(kMigrationLog, "Backed up existing legacy dictionary.json to dictionary.json.bak");
  }
}

}  // namespace

// Term "foo" with replacement "bar" and note "baz" gives "foo → bar（baz）"; an empty replacement or
// note counts as absent. The merge compares this whole line, so an entry with a changed note is a
// new line to it.
std::string dictionary_entry_line(const config::DictionaryEntry& entry) {
  std::string line = entry.term;
  if (entry.replacement && !entry.replacement->empty()) line += " \u2192 " + *entry.replacement;
  if (entry.note && !entry.note->empty()) line += "\uFF08" + *entry.note + "\uFF09";
  return line;
}

Result<bool> migrate_legacy_dictionary() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const fs::path json_path = *config_dir / "dictionary.json";
  if (!path_exists(json_path)) {
    log::debug(kMigrationLog, "No legacy dictionary.json found, skipping migration");
    return false;
  }
  auto memory_dir = ensure_memory_dir();
  if (!memory_dir) return fail(memory_dir.error());
  const fs::path md_path = *memory_dir / "dictionary.md";
  // Text the user already has in the Markdown file must not be overwritten here; with both files
  // present, merge_legacy_dictionary does the work.
  if (path_exists(md_path)) {
    log::debug(kMigrationLog, "dictionary.md already exists, skipping migration");
    return false;
  }
  log::info(kMigrationLog, "Starting migration from dictionary.json to dictionary.md");
  auto entries = read_legacy_entries(json_path);
  if (!entries) return fail(entries.error());
  std::string text;
  // Entries keep their JSON order and duplicates are kept as well, since only the merge filters.
  // An empty list still creates an empty dictionary.md.
  for (const auto& entry : *entries) text += dictionary_entry_line(entry) + "\n";
  if (auto written = write_file_atomically(md_path, text); !written)
    return fail("Failed to write new dictionary.md: " + written.error());
  log::info(kMigrationLog, "Migration completed: {} entries migrated to dictionary.md", entries->size());
  std::error_code error;
  // Comes after the write, so the entries are on disk before their source changes its name. If the
  // rename fails the result is still true: the next start sees both files, merges without
  // repeating lines, and tries the rename again.
  fs::rename(json_path, *config_dir / "dictionary.json.bak", error);
  if (error) {
    log::warn(kMigrationLog, "Failed to rename legacy dictionary to .bak: {}", core::system_error_text(error));
  } else {
    log::info(kMigrationLog, "Legacy dictionary.json renamed to dictionary.json.bak");
  }
  return true;
}

Result<std::size_t> merge_legacy_dictionary() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  auto memory_dir = ensure_memory_dir();
  if (!memory_dir) return fail(memory_dir.error());
  const fs::path md_path = *memory_dir / "dictionary.md";
  auto entries = read_legacy_entries(*config_dir / "dictionary.json");
  if (!entries) return fail(entries.error());
  auto text = read_text_file(md_path);
  if (!text) return fail("Failed to read memory file " + md_path.string() + ": " + text.error());

  std::vector<std::string> present;
  std::string_view rest = *text;
  // Splits at line feeds. For "a\nb" the first pass takes "a" and drops two characters; the second
  // finds no line feed, takes "b" and empties the rest, which ends the loop.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    present.emplace_back(line_entry(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::string merged = *text;
  std::size_t added = 0;
  for (const auto& entry : *entries) {
    std::string line = dictionary_entry_line(entry);
    // Both sides are compared without list markers, so "- foo" in the Markdown file already covers
    // the entry "foo". The match is otherwise exact, including case.
    if (line_entry(line).empty() || std::find(present.begin(), present.end(), line_entry(line)) != present.end())
      continue;
    // A file edited by hand may lack its last line feed; without this, "a" and a new "b" would
    // join into "ab".
    if (!merged.empty() && !merged.ends_with('\n')) merged += '\n';
    merged += line + "\n";
    // Recorded at once so that a duplicate later in the JSON list is skipped too. The vector holds
    // its own strings because `line` ends with this pass.
    present.emplace_back(line_entry(line));
    ++added;
  }
  if (added > 0) {
    if (auto written = write_file_atomically(md_path, merged); !written) return fail(written.error());
  }
  return added;
}

void run_setup_dictionary_migration() {
  auto config_dir = core::app_config_dir();
  if (!config_dir || !path_exists(*config_dir / "dictionary.json")) return;
  auto memory_dir = ensure_memory_dir();
  // With no memory folder the migration is called as well: it meets the same error and hands it
  // back to be logged.
  if (!memory_dir || !path_exists(*memory_dir / "dictionary.md")) {
    auto migrated = migrate_legacy_dictionary();
    if (!migrated) {
      log::error(kMigrationLog, "Dictionary migration failed: {}", migrated.error());
    } else if (*migrated) {
      log::info(kMigrationLog, "Dictionary migration completed successfully");
    } else {
      log::debug(kMigrationLog, "Dictionary migration skipped");
    }
    return;
  }
  auto merged = merge_legacy_dictionary();
  if (!merged) {
    // The JSON file stays, so the next start tries again and nothing is lost.
    log::error(kMigrationLog, "Dictionary merge failed: {}", merged.error());
    return;
  }
  if (*merged > 0) log::info(kMigrationLog, "Merged {} legacy dictionary entries into dictionary.md", *merged);
  // Reached after a successful merge even when no line was added, because then the Markdown file
  // already holds everything.
  retire_legacy_json(*config_dir);
}

}  // namespace orvane::memory
