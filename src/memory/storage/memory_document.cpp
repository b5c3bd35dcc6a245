/*
 * Reads and writes the Markdown files of the user's memory and derives what is not stored in them.
 * Reading splits a file's text into description and body, takes id, title and times from the path,
 * the type and the file's metadata, and hashes the text into a revision. Writing goes the other
 * way: memory_document_text rebuilds the text, and it is then stored atomically, either over an
 * existing file or only where none exists. A caller can hand the revision it read to
 * check_expected_revision to learn whether the text has changed since.
 */
#include "memory/storage/memory_document.h"

#include <array>
#include <fstream>
#include <system_error>

#include "core/config_dir.h"
#include "core/digest.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_file_write.h"

namespace orvane::memory {

namespace {

bool begins_with_byte_order_mark(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, kByteOrderMark.size()> head{};
  // A missing file, or one shorter than the mark, fails the read and so counts as having none.
  return file.read(head.data(), head.size()) && std::string_view(head.data(), head.size()) == kByteOrderMark;
}

struct CoreSlot {
  MemoryType type;
  std::string_view file_name;
  std::string_view label;
};
// Looked up by type and not by index, so the rows need not follow the order of the enum. `note`
// has no row, which is why its label and file name come out empty.
constexpr std::array<CoreSlot, 4> kCoreSlots{{
    {MemoryType::dictionary, "dictionary.md", "用户词典"},
    {MemoryType::style, "style.md", "风格"},
    {MemoryType::user, "user.md", "关于我"},
    {MemoryType::preference, "preference.md", "个性化偏好"},
}};

const CoreSlot* core_slot(MemoryType type) {
  for (const CoreSlot& slot : kCoreSlots)
    if (slot.type == type) return &slot;
  return nullptr;
}

// Creates `dir` with its parents when its metadata cannot be read.
Result<fs::path> ensure_dir(fs::path dir, std::string_view failure, std::string_view created) {
  std::error_code error;
  // A status that fails for another reason than absence also counts as not existing;
  // create_directories then reports the error that matters.
  if (fs::exists(fs::status(dir, error))) return dir;
  if (fs::create_directories(dir, error); error)
    return fail(std::string(failure) + core::system_error_text(error));
  log::debug(kStorageLog, "{}{}", created, dir.string());
  return dir;
}

}  // namespace

Result<fs::path> ensure_memory_dir() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  return ensure_dir(*config_dir / "memory", "Failed to create memory directory: ", "Created memory directory: ");
}

Result<fs::path> ensure_knowledge_dir() {
  auto memory_dir = ensure_memory_dir();
  // Passed on unchanged, so the message names the folder that really failed.
  if (!memory_dir) return memory_dir;
  return ensure_dir(*memory_dir / "knowledge", "Failed to create knowledge directory: ",
                    "Created knowledge directory: ");
}

std::string_view memory_type_label(MemoryType type) {
  const CoreSlot* slot = core_slot(type);
  return slot ? slot->label : std::string_view{};
}

std::string_view core_file_name(MemoryType type) {
  const CoreSlot* slot = core_slot(type);
  return slot ? slot->file_name : std::string_view{};
}

MemoryDocumentMeta memory_document_meta(const fs::path& path, MemoryType type) {
  MemoryDocumentMeta meta;
  meta.id = path.stem().string();
  // A stem that is not valid UTF-8 gets the same fallback as an empty one, and a note's title
  // follows it.
  if (meta.id.empty() || !core::checked_utf8(meta.id)) meta.id = "untitled";
  meta.title = type == MemoryType::note ? meta.id : std::string(memory_type_label(type));
  meta.type = type;
  if (const auto times = file_times(path)) {
    meta.created_at = times->created;
    meta.updated_at = times->modified;
  } else {
    // One reading of the clock serves both, so the two times are equal.
    meta.created_at = meta.updated_at = utc_now();
  }
  return meta;
}

Result<MemoryDocument> read_memory_file(const fs::path& path, MemoryType type) {
  auto text = read_text_file(path);
  if (!text) return fail("Failed to read memory file " + path.string() + ": " + text.error());
  NoteFrontmatter parsed = parse_note_frontmatter(*text);
  MemoryDocument document;
  document.meta = memory_document_meta(path, type);
  if (type == MemoryType::note) document.meta.description = std::move(parsed.description);
  // Taken over the text with its front matter, so a change to the description alone also gives a
  // new revision.
  document.revision = content_revision(*text);
  document.content = std::move(parsed.body);
  return document;
}

std::string memory_document_text(const MemoryDocument& document) {
  // For example, "a\r\nb\n\n" is trimmed to "a\r\nb" and then ends with "\r\n", while "a\n\n"
  // becomes "a\n".
  std::string body(core::trim_white_space_end(document.content));
  // A text written with CRLF line endings ends with one as well, not a bare LF.
  if (!body.empty()) body += body.find("\r\n") == std::string::npos ? "\n" : "\r\n";
  // A description set on a core document is ignored, as core files carry no front matter of their
  // own.
  const std::optional<std::string> description =
      document.meta.type == MemoryType::note ? document.meta.description : std::nullopt;
  return render_note_with_frontmatter(description, body);
}

Result<void> write_memory_document(const fs::path& path, const MemoryDocument& document) {
  // The content is read without the file's byte-order mark; a file that had one keeps it.
  std::string text = memory_document_text(document);
  // Has to look at the old file before the write below replaces it.
  if (begins_with_byte_order_mark(path)) text.insert(0, kByteOrderMark);
  if (auto written = write_file_atomically(path, text); !written) return written;
  log::debug(kStorageLog, "Saved memory file: {}", path.string());
  return {};
}

Result<bool> create_memory_document(const fs::path& path, const MemoryDocument& document) {
  auto created = create_file_atomically(path, memory_document_text(document));
  // The first test is for failure, the second for a file that was already there; only a real write
  // is logged.
  if (created && *created) log::debug(kStorageLog, "Saved memory file: {}", path.string());
  return created;
}

std::string content_revision(std::string_view text) { return core::sha256_hex(text); }

// Only two of the four core files can be reached by id: "user" or "preference" gives nothing, and
// so does "Style", as case counts.
std::optional<MemoryType> core_memory_type_for_note_id(std::string_view id) {
  id = core::trim_white_space(id);
  if (id == "style" || id == "风格" || id == "style.md") return MemoryType::style;
  if (id == "dictionary" || id == "用户词典" || id == "dictionary.md") return MemoryType::dictionary;
  return std::nullopt;
}

std::optional<std::string> trim_string_result(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = core::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<void> check_expected_revision(const std::optional<std::string>& expected, std::string_view current) {
  const auto trimmed = trim_string_result(expected);
  // Only `expected` is trimmed: " ab12 " passes against "ab12". Without an expected revision the
  // check is skipped, so such a caller accepts whatever is stored.
  if (trimmed && *trimmed != current) return fail(std::string(kRevisionConflict));
  return {};
}

}  // namespace orvane::memory
