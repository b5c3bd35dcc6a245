#pragma once
// Small text rules of model prompts and of the answers read back. Pure.
#include <string>
#include <string_view>

namespace orvane::agent {

// "&", "<", ">", "\"" and "'" as entities: for attribute values and elements.
std::string escape_xml(std::string_view text);
// Only "&", "<" and ">": for element text.
std::string escape_xml_text(std::string_view text);

// The lines of `text` (at "\n"), each trimmed of white space, blank ones
// dropped, joined with one space.
std::string compact_lines(std::string_view text);

}  // namespace orvane::agent
