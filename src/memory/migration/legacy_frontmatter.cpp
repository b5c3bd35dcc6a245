/*
 * Strips or reduces the front matter of memory files in two passes. Each pass lists its files
 * first and hands them to count_changes with a cleaning function that locks, reads, decides and
 * rewrites one file. A file that fails is logged and passed over, so it does not hold up the
 * others. strip_legacy_frontmatter is limited by a marker file, while
 * remove_retired_learning_frontmatter has none and relies on cleaned notes no longer naming the
 * retired keys.
 */
#include "memory/migration/legacy_frontmatter.h"

#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/memory_file_write.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// Text that is not valid UTF-8 comes back as an error, and the cleaning functions return before
// writing, so such a file keeps its bytes.
Result<std::string> read_text(const fs::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  if (auto checked = core::checked_utf8(*bytes); !checked) return fail("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

// Where the closing "\n---" of a block opened by `t` (leading white space gone) starts; nothing when unclosed.
std::optional<std::size_t> closing_delimiter(std::string_view t) {
  // The search starts at 3, just past the opening dashes, so the empty block "---\n---" closes at
  // 3. The offset is that of the line feed; the text after the delimiter begins four characters
  // further on.
  const std::size_t at = t.find("\n---", 3);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

// An unchanged text is not written and gives false, which keeps the file out of the count.
Result<bool> write_if_changed(const fs::path& path, const std::string& old_text, const std::string& new_text) {
  if (new_text == old_text) return false;
  if (auto written = write_file_atomically(path, new_text); !written) return fail(written.error());
  return true;
}

// A note's canonical text: only its description stays in the front matter.
Result<bool> canonicalise_note(const fs::path& path, const std::string& text) {
  const NoteFrontmatter parsed = parse_note_frontmatter(text);
  // When the parser hands the whole text back as body with no description, rendering would keep
  // the block, so it is cut off by its delimiters instead. strip_frontmatter locks the same path
  // while clean_knowledge_note still holds it, so the lock must let one thread in twice.
  if (parsed.body == text && !parsed.description) return strip_frontmatter(path);
  return write_if_changed(path, text, render_note_with_frontmatter(parsed.description, parsed.body));
}

// Each file is held while it is read and rewritten: the app is up, and a
// save may come at the same time.
Result<bool> clean_knowledge_note(const fs::path& path) {
  // Must stay a named local: it lives until the function returns and so spans the write, whereas a
  // temporary would be gone at the end of this line.
  const auto held = lock_memory_file(path);
  auto text = read_text(path);
  if (!text) return fail(text.error());
  if (!core::trim_white_space_start(*text).starts_with("---")) return false;
  return canonicalise_note(path, *text);
}

// Whether a line of the block names a retired learning key before its first ":".
bool names_retired_key(std::string_view block) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Only the part before the first colon counts: "learning_enabled : true" matches after
      // trimming, "note: learning_enabled" does not.
      const std::string_view key = core::trim_white_space(line.substr(0, colon));
      if (key == "learning_enabled" || key == "learning_preference") return true;
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return false;
}

Result<bool> clean_retired_keys(const fs::path& path) {
  const auto held = lock_memory_file(path);
  auto text = read_text(path);
  if (!text) return fail(text.error());
  const std::string_view t = core::trim_white_space_start(*text);
  if (!t.starts_with("---")) return false;
  const auto close = closing_delimiter(t);
  // Notes without a retired key are left exactly as they are. For "---\nlearning_enabled:
  // true\n---" the block closes at 26 and the 23 characters from 3 on are searched; their first
  // line is empty and has no colon.
  if (!close || !names_retired_key(t.substr(3, *close - 3))) return false;
  const NoteFrontmatter parsed = parse_note_frontmatter(*text);
  // Here the parser did not take the block as front matter. Rendering would put it back as body
  // with the key still in it, so the note is reported and not rewritten.
  if (parsed.body == *text && !parsed.description) return fail("legacy learning frontmatter could not be parsed");
  return write_if_changed(path, *text, render_note_with_frontmatter(parsed.description, parsed.body));
}

// Runs `clean` on each file, logging a failure with `failure` and counting changes.
template <class F>
std::uint64_t count_changes(const std::vector<fs::path>& files, std::string_view failure, F clean) {
  std::uint64_t changed = 0;
  for (const fs::path& path : files) {
    auto outcome = clean(path);
    // The format is only known at run time, so it must hold exactly the two places filled here,
    // path and error; the compiler does not check it.
    if (!outcome) log::warn(kMigrationLog, fmt::runtime(failure), path.string(), outcome.error());
    else if (*outcome) ++changed;
  }
  return changed;
}

}  // namespace

std::vector<fs::path> list_regular_files(const fs::path& folder,
                                         const std::function<bool(std::string_view name)>& wanted) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return files;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    std::error_code type_error;
    // An entry whose type cannot be read counts as not regular and is skipped. `wanted` therefore
    // sees only valid UTF-8 names.
    if (!entry.is_regular_file(type_error) || !core::checked_utf8(name)) continue;
    if (wanted(name)) files.push_back(entry.path());
  }
  return files;
}

std::vector<fs::path> list_markdown_files(const fs::path& folder) {
  return list_regular_files(folder, [](std::string_view name) { return !name.starts_with('.') && name.ends_with(".md"); });
}

Result<bool> strip_frontmatter(const fs::path& path) {
  const auto held = lock_memory_file(path);
  auto text = read_text(path);
  if (!text) return fail(text.error());
  const std::string_view t = core::trim_white_space_start(*text);
  if (!t.starts_with("---")) return false;
  const auto close = closing_delimiter(t);
  // Without a closing delimiter nobody can tell where the body starts, so nothing is cut.
  if (!close) return fail("frontmatter delimiter not closed");
  // For "---\na: b\n---\n\nHello\n" the block closes at 8, the rest from 12 is trimmed to "Hello"
  // and "Hello\n" is written. A file that was only front matter becomes empty.
  const std::string_view body = core::trim_white_space(t.substr(*close + 4));
  const std::string new_text = body.empty() ? std::string() : std::string(body) + "\n";
  if (auto written = write_file_atomically(path, new_text); !written) return fail(written.error());
  return true;
}

Result<std::uint64_t> strip_legacy_frontmatter() {
  auto memory = ensure_memory_dir();
  if (!memory) return fail(memory.error());
  if (path_exists(*memory / kStripMarker) || path_exists(*memory / ".orvane" / kStripMarker)) return 0;
  constexpr std::string_view kFileFailed = "[Migration] strip_frontmatter failed for {}: {}";
  std::uint64_t count = count_changes(list_markdown_files(*memory), kFileFailed, strip_frontmatter);
  if (path_exists(*memory / "knowledge")) {
    // Knowledge notes may keep a description, so they get their own cleaning function; the files
    // of the other two folders lose the whole block.
    count += count_changes(list_markdown_files(*memory / "knowledge"),
                           "[Migration] knowledge frontmatter cleanup failed for {}: {}", clean_knowledge_note);
  }
  if (path_exists(*memory / "notes")) {
    count += count_changes(list_markdown_files(*memory / "notes"), kFileFailed, strip_frontmatter);
  }
  // Written last, so a pass that was cut short runs again. It is also written when single files
  // failed; those stand in the log and are not tried again by this pass while the marker exists.
  if (auto written = write_file_atomically(*memory / kStripMarker, ""); !written) {
    return fail("Failed to write strip-frontmatter marker: " + written.error());
  }
  if (count > 0) log::info(kMigrationLog, "[Migration] Stripped frontmatter from {} memory file(s)", count);
  return count;
}

Result<std::uint64_t> remove_retired_learning_frontmatter() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const fs::path knowledge = *config_dir / "memory" / "knowledge";
  // A missing folder means nothing to do, but one that cannot be listed is an error;
  // list_markdown_files would return an empty list for both.
  if (!path_exists(knowledge)) return 0;
  std::error_code error;
  fs::directory_iterator entries(knowledge, error);
  if (error) return fail("Failed to read knowledge directory: " + core::system_error_text(error));
  std::vector<fs::path> notes;
  for (const fs::directory_entry& entry : entries) {
    std::error_code type_error;
    if (entry.is_regular_file(type_error) && is_knowledge_note_path(entry.path())) notes.push_back(entry.path());
  }
  const std::uint64_t count = count_changes(
      notes, "[Migration] legacy knowledge learning frontmatter cleanup failed for {}: {}", clean_retired_keys);
  if (count > 0) log::info(kMigrationLog, "[Migration] Cleaned retired learning frontmatter from {} knowledge note(s)", count);
  return count;
}

}  // namespace orvane::memory
