#pragma once
// The front-matter block of a stored note: "---", YAML holding the note's
// `description`, "---", then the body. Pure text functions; they never fail.
#include <optional>
#include <string>
#include <string_view>

#include "memory/parser/frontmatter_scan.h"

namespace orvane::memory {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct NoteFrontmatter {
  std::optional<std::string> description;  // trimmed, never blank
  std::string body;
};

// The same with the body a view into `text`.
struct NoteFrontmatterView {
  std::optional<std::string> description;  // trimmed, never blank
  std::string_view body;
};

// A text without a usable block (none, never closed, YAML that does not read
// as a mapping) is all body, block included. A leading byte-order mark is dropped.
NoteFrontmatter parse_note_frontmatter(std::string_view text);
NoteFrontmatterView split_note_frontmatter(std::string_view text);

// The block's YAML (between the dashes) read by the YAML parser; the simple
// blocks most notes hold are read without it (frontmatter_scan.h), alike.
FrontmatterDescription parse_frontmatter_yaml(std::string_view yaml);

// "---\n" + YAML of the trimmed description + "\n---\n" + body; the body alone
// when the description is absent or blank.
std::string render_note_with_frontmatter(const std::optional<std::string>& description, std::string_view body);

}  // namespace orvane::memory
