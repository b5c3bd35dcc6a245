#pragma once
// What the chat window shows of a tool call: its title (values cut by
// characters) and the short summary of a failed call. Pure.
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::chat {

std::string chat_tool_call_title(std::string_view tool_name, const orvane::json::Value& arguments);
// The first `max_chars` characters and "..." when the text is longer.
std::string truncate_title_chars(std::string_view text, std::size_t max_chars);
// The first 200 characters and "…" when the error is longer.
std::string tool_error_summary(std::string_view error);

}  // namespace orvane::chat
