#pragma once
// Texts placed inside the XML-like sections of model prompts. Pure.
#include <string>
#include <string_view>

namespace orvane::agent {

// "&", "<", ">", "\"" and "'" as entities: for attribute values and elements.
std::string escape_xml(std::string_view text);
// Only "&", "<" and ">": for element text.
std::string escape_xml_text(std::string_view text);

}  // namespace orvane::agent
