#pragma once
// The front-matter block of a stored note: "---", YAML holding the note's
// `description`, "---", then the body. Pure text functions; they never fail.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::memory {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct NoteFrontmatter {
  std::optional<std::string> description;  // trimmed, never blank
  std::string body;
};

// A text without a usable block (none, never closed, YAML that does not read
// as a mapping) is all body, block included. A leading byte-order mark is dropped.
NoteFrontmatter parse_note_frontmatter(std::string_view text);

// "---\n" + YAML of the trimmed description + "\n---\n" + body; the body alone
// when the description is absent or blank.
std::string render_note_with_frontmatter(const std::optional<std::string>& description, std::string_view body);

}  // namespace orvane::memory
