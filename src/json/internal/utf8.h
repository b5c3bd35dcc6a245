#pragma once
// Internal: UTF-8 checks and encoding for the text reader and writers.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::json {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
void append_utf8(std::string& out, std::uint32_t code_point);
// Appends `text` with each ill-formed sequence replaced by U+FFFD.
void append_utf8_lossy(std::string& out, std::string_view text);

}  // namespace orvane::json
