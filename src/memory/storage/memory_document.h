#pragma once
// The user's memory documents: the four core files and the knowledge notes,
// Markdown files in the folder "memory" of the configuration directory.
// A document's id, title, times and revision are derived when it is read and
// never stored. Operations block on the file system; any thread may call.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

namespace fs = std::filesystem;
using UtcTime = std::chrono::system_clock::time_point;  // nanoseconds here

// The first four are the core slots; `note` is a knowledge note.
enum class MemoryType : std::uint8_t { dictionary, style, user, preference, note };

struct MemoryDocumentMeta {
  std::string id;     // the file stem; "untitled" when there is none
  std::string title;  // a core slot's label, or the id of a note
  MemoryType type = MemoryType::note;
  UtcTime created_at{};
  UtcTime updated_at{};
  std::optional<std::string> description;  // notes only; trimmed, never blank
};

struct MemoryDocument {
  MemoryDocumentMeta meta;
  std::string content;   // the Markdown body, without front matter and byte-order mark
  std::string revision;  // content_revision of the file's whole text as read; "" when not read from a file
};

inline constexpr std::string_view kRevisionConflict = "MEMORY_REVISION_CONFLICT";

// "memory" and "memory/knowledge" of the configuration directory, created when missing.
Result<fs::path> ensure_memory_dir();
Result<fs::path> ensure_knowledge_dir();

// "用户词典", "风格", "关于我", "个性化偏好"; empty for `note`.
std::string_view memory_type_label(MemoryType type);
// "dictionary.md" ... ; empty for `note`.
std::string_view core_file_name(MemoryType type);

// The meta of a file read as `type`; times are now when the file has no metadata.
MemoryDocumentMeta memory_document_meta(const fs::path& path, MemoryType type);
Result<MemoryDocument> read_memory_file(const fs::path& path, MemoryType type);
// The stored text: the body with trailing white space replaced by one line
// ending ("\r\n" when the body has one, else "\n")
// (an empty body stays empty), after a note's description as front matter.
std::string memory_document_text(const MemoryDocument& document);
// That text written atomically, after the byte-order mark of the file it
// replaces if that had one. The folder must exist.
Result<void> write_memory_document(const fs::path& path, const MemoryDocument& document);
// The same for a file that must not exist yet: false, and nothing written,
// when a file is there already (made meanwhile by another writer).
Result<bool> create_memory_document(const fs::path& path, const MemoryDocument& document);

// Lower-case hexadecimal SHA-256 of the text.
std::string content_revision(std::string_view text);
// "style", "风格", "style.md" and "dictionary", "用户词典", "dictionary.md" (trimmed, exact).
std::optional<MemoryType> core_memory_type_for_note_id(std::string_view id);
// The trimmed value, or nothing when it is absent or blank.
std::optional<std::string> trim_string_result(const std::optional<std::string>& value);

// Passes when `expected` is absent or blank, or equals `current` after trimming;
// otherwise MEMORY_REVISION_CONFLICT.
Result<void> check_expected_revision(const std::optional<std::string>& expected, std::string_view current);

}  // namespace orvane::memory
