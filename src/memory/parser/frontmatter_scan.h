#pragma once
// A reading of note front matter without the YAML parser, for the blocks
// notes nearly always hold: "key: value" lines at the left margin whose
// values are plain, single- or double-quoted scalars on one line. Listing
// thousands of notes then skips most of the parser's cost.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::memory {

// The YAML between the front matter's dashes, as a YAML parser reads it.
// Nothing: not a mapping; otherwise the "description" key's scalar as
// written (untrimmed), or none when it is absent or null.
using FrontmatterDescription = std::optional<std::optional<std::string>>;

// The same answer for a block this scan reads exactly as the parser does;
// nothing for every other block (comments, block scalars, escapes, flow
// collections, anchors, tabs, repeated keys, ...), which the parser reads.
std::optional<FrontmatterDescription> scan_simple_frontmatter(std::string_view yaml);

}  // namespace orvane::memory
