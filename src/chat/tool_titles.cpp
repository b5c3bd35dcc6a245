/*
 * Gives the chat window its tool-call texts by handing titles to the agent module's cutter in
 * character mode.
 */
#include "chat/tool_titles.h"

#include "agent/tool_titles.h"
#include "core/text.h"

namespace orvane::chat {

std::string chat_tool_call_title(std::string_view tool_name, const orvane::json::Value& arguments) {
  return agent::tool_call_title(tool_name, arguments, agent::TitleCut::characters);
}

std::string truncate_title_chars(std::string_view text, std::size_t max_chars) {
  return agent::cut_title_value(text, max_chars, agent::TitleCut::characters);
}

std::string tool_error_summary(std::string_view error) {
  // Counts characters, not bytes: 200 pass unchanged, 201 become the first 200 and the ellipsis.
  if (core::count_chars(error) <= 200) return std::string(error);
  return core::truncate_chars(error, 200) + "…";
}

}  // namespace orvane::chat
