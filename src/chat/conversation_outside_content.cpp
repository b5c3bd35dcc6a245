/*
 * Scans a stored session for answered calls that brought in outside content, and gathers the
 * user's own text. Calls are remembered by id as the messages are walked, so a result is judged by
 * the name and input of the call it answers.
 */
#include "chat/conversation_outside_content.h"

#include <map>
#include <string_view>

#include "agent/web/url_policy.h"

namespace orvane::chat {

namespace conversation_outside_content {

// An answered call to one of these counts whatever its arguments were.
constexpr std::string_view kReadingTools[] = {"edit_file", "clipboard", "shell", "total_recall_context"};

bool local_address(const orvane::json::Value& arguments, std::string_view member) {
  const std::string* url = orvane::json::find_string(arguments, member);
  if (url == nullptr) return false;
  const auto host = agent::read_url_host(*url);
  if (!host) return false;
  // Strips the brackets of an IPv6 host: "[::1]" has 5 characters, and substr(1, 3) leaves "::1".
  const std::string bare =
      host->host.size() > 2 && host->host.front() == '[' ? host->host.substr(1, host->host.size() - 2) : host->host;
  return bare == "localhost" || agent::is_loopback_ip_address(bare);
}

// Whether this call, answered, read from outside: a page read reads only what a local service served.
bool reads_outside(const ToolUseBlock& call) {
  for (const std::string_view tool : kReadingTools)
    if (call.name == tool) return true;
  if (call.name == "http_request") return local_address(call.input, "url");
  if (call.name != "read_file") return false;
  const std::string* path = orvane::json::find_string(call.input, "path");
  const bool page = path != nullptr && (path->starts_with("https://") || path->starts_with("http://"));
  // A path without an http prefix, or no path at all, counts as outside; a web page counts only
  // when its host is local.
  return !page || local_address(call.input, "path");
}

}  // namespace conversation_outside_content

bool conversation_read_outside(const ChatSession& session) {
  // A recorded true settles it; false or no record still leads to the scan.
  if (session.outside_content_read.value_or(false)) return true;
  std::map<std::string, const ToolUseBlock*> calls;
  for (const ChatMessage& message : session.messages) {
    for (const ContentBlock& block : message.content) {
      if (const auto* call = std::get_if<ToolUseBlock>(&block)) calls[call->id] = call;
      const auto* result = std::get_if<ToolResultBlock>(&block);
      // Failed results are skipped, and a call without a stored result never counts.
      if (result == nullptr || result->is_error.value_or(false)) continue;
      const auto call_of = calls.find(result->tool_use_id);
      if (call_of != calls.end() && conversation_outside_content::reads_outside(*call_of->second)) return true;
    }
  }
  return false;
}

std::string conversation_user_words(const ChatSession& session) {
  std::string words;
  for (const ChatMessage& message : session.messages) {
    if (message.role != ChatRole::user) continue;
    for (const ContentBlock& block : message.content) {
      if (const auto* text = std::get_if<TextBlock>(&block)) words.append(text->text).append("\n");
    }
  }
  return words;
}

}  // namespace orvane::chat
