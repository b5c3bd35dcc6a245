/*
 * Edits a parsed chat session in place: one repair cuts the calls of a retired tool together with
 * their results, another overwrites what stored HTTP calls were sent. Both go from the session's
 * "messages" array to each message whose "content" is an array and step over messages of another
 * shape, so a plain-text message passes through untouched. Redacting a single message shares its
 * block-level work with the whole-session form. Nothing is kept between calls; the boolean results
 * are how a caller learns that the value was altered.
 */
#include "chat/stored_session_repairs.h"

#include <algorithm>
#include <set>

#include "core/text.h"
#include "net/url_parts.h"

namespace orvane::chat {

namespace stored_session_repairs {

using orvane::json::Value;

// The is_string check has to come before get_ref, which does not convert: a "type" that is missing
// or not a string is simply no match.
bool is_block(const Value& block, std::string_view type) {
  const Value* found = orvane::json::find_member(block, "type");
  return found && found->is_string() && found->get_ref<const std::string&>() == type;
}

bool has_text(const Value& block, std::string_view key, std::string_view text) {
  const Value* found = orvane::json::find_member(block, key);
  return found && found->is_string() && found->get_ref<const std::string&>() == text;
}

// The messages array, or null.
Value* messages_of(Value& session) {
  if (!session.is_object()) return nullptr;
  auto found = session.find("messages");
  return found != session.end() && found->is_array() ? &*found : nullptr;
}

// Calls `visit(content)` for every message whose content is an array.
template <class F>
void for_each_content(Value& messages, F&& visit) {
  // `visit` may replace the content it is given, since the loop walks the messages and not the
  // blocks; it must not add or remove messages.
  for (Value& message : messages) {
    if (!message.is_object()) continue;
    auto content = message.find("content");
    if (content != message.end() && content->is_array()) visit(*content);
  }
}


// The URL with every query value replaced, or none when it does not parse as
// an absolute URL or has no parameters. The rest of the text stays as it was
// (the parser would rewrite escapes and host names).
std::optional<std::string> redacted_url(const std::string& url) {
  auto query = net::url_query(url);
  if (!query || !*query) return std::nullopt;
  const auto names = url_query_parameter_names(**query);
  if (names.empty()) return std::nullopt;
  const std::size_t start = url.find('?');
  // A "?" behind the "#" belongs to the fragment. Without a "#", find gives npos, the largest
  // value, so the comparison is false and the URL passes.
  if (start == std::string::npos || url.find('#') < start) return std::nullopt;
  const std::size_t end = std::min(url.find('#', start), url.size());
  net::FormPairs pairs;
  pairs.reserve(names.size());
  for (const auto& name : names) pairs.emplace_back(name, "[redacted]");
  return url.substr(0, start + 1) + net::form_urlencode(pairs) + url.substr(end);
}

// Expects an object, which the caller checks. A null "headers" or "body" is left alone and does
// not count as a change; a value of any other type is replaced whole.
bool redact_http_input(Value& input) {
  bool changed = false;
  if (auto headers = input.find("headers"); headers != input.end() && !headers->is_null()) {
    *headers = Value{{"sensitive_values_redacted", true}};
    changed = true;
  }
  if (auto body = input.find("body"); body != input.end() && !body->is_null()) {
    *body = "[redacted from Chat history]";
    changed = true;
  }
  if (auto url = input.find("url"); url != input.end() && url->is_string()) {
    if (auto redacted = redacted_url(url->get_ref<const std::string&>())) {
      *url = std::move(*redacted);
      changed = true;
    }
  }
  return changed;
}

bool redact_content_tool_inputs(Value& content) {
  bool changed = false;
  for (Value& block : content) {
    if (!is_block(block, "tool_use") || !has_text(block, "name", kRedactedInputTool)) continue;
    auto input = block.find("input");
    if (input != block.end() && input->is_object() && redact_http_input(*input)) changed = true;
  }
  return changed;
}

}  // namespace stored_session_repairs

// The object check comes first because erasing by key throws on any other JSON type.
bool drop_pending_destructive_confirmation(orvane::json::Value& session) {
  return session.is_object() && session.erase("pending_destructive_confirmation") > 0;
}

bool sanitize_chat_session(orvane::json::Value& session) {
  using namespace stored_session_repairs;
  Value* messages = messages_of(session);
  if (!messages) return false;
  // A result block is recognised by the id of the call it answers, not by a tool name, so every id
  // is gathered in a first pass before the second one removes anything.
  std::set<std::string, std::less<>> retired_ids;
  for_each_content(*messages, [&](Value& content) {
    for (const Value& block : content) {
      if (!is_block(block, "tool_use") || !has_text(block, "name", kRetiredChatTool)) continue;
      const Value* id = orvane::json::find_member(block, "id");
      if (id && id->is_string()) retired_ids.insert(id->get<std::string>());
    }
  });
  if (retired_ids.empty()) return false;
  for_each_content(*messages, [&](Value& content) {
    // The surviving blocks move into a new array in their old order, which avoids erasing from the
    // array while it is being walked.
    Value kept = Value::array();
    for (Value& block : content) {
      const bool retired_call = is_block(block, "tool_use") && has_text(block, "name", kRetiredChatTool);
      const Value* answered = orvane::json::find_member(block, "tool_use_id");
      const bool retired_result = is_block(block, "tool_result") && answered && answered->is_string() &&
                                  retired_ids.contains(answered->get_ref<const std::string&>());
      // Both decisions are made before the move, because `answered` points into the block.
      if (!retired_call && !retired_result) kept.push_back(std::move(block));
    }
    content = std::move(kept);
  });
  drop_empty_content_messages(*messages);
  session["context_checkpoint"] = nullptr;
  return true;
}

bool redact_stored_tool_inputs(orvane::json::Value& session) {
  using namespace stored_session_repairs;
  Value* messages = messages_of(session);
  if (!messages) return false;
  bool changed = false;
  // The call stands left of `||` so that it runs for every message; the other way round, redaction
  // would stop after the first change.
  for_each_content(*messages, [&](Value& content) { changed = redact_content_tool_inputs(content) || changed; });
  return changed;
}

bool redact_message_tool_inputs(orvane::json::Value& message) {
  using namespace stored_session_repairs;
  if (!message.is_object()) return false;
  auto content = message.find("content");
  return content != message.end() && content->is_array() && redact_content_tool_inputs(*content);
}

std::vector<std::string> url_query_parameter_names(std::string_view query) {
  std::vector<std::string> names;
  for (auto& [name, value] : net::form_urldecode(query)) names.push_back(core::lossy_utf8(name));
  return names;
}

// Only an empty array counts as empty: a message with no "content", or with a string there, is
// kept.
void drop_empty_content_messages(orvane::json::Value& messages) {
  if (!messages.is_array()) return;
  orvane::json::Value kept = orvane::json::Value::array();
  for (auto& message : messages) {
    const auto* content = orvane::json::find_member(message, "content");
    if (content && content->is_array() && content->empty()) continue;
    kept.push_back(std::move(message));
  }
  messages = std::move(kept);
}

}  // namespace orvane::chat
