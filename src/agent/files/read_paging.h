#pragma once
// Long texts handed to a model: the line filter that keeps minified or
// binary lines out of tool outputs. Pure; any thread may call.
#include <string_view>
#include <vector>

namespace orvane::agent {

inline constexpr std::string_view kLongBinaryLineMarker = "[long binary/minified line removed]";

// The pieces of `text` between "\n" characters (a "\r" stays in its piece,
// and an empty last piece stays), each piece of more than 2000 bytes without
// a space (U+0020) replaced by the marker. Joined with "\n" they give `text`
// back byte for byte apart from the replacements. Views into `text`.
std::vector<std::string_view> strip_long_binary_lines(std::string_view text);

}  // namespace orvane::agent
