#pragma once
// Removing reasoning blocks from a language model's answer.
#include <string>
#include <string_view>

namespace orvane::net {

// The text without <think>, <thought> and <thinking> elements (their content
// included, across lines) and without lone <think_...> / </think_...> tags,
// trimmed of white space.
std::string strip_thinking_tags(std::string_view text);

}  // namespace orvane::net
