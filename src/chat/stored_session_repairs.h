#pragma once
// The cleaning that every stored chat session gets on its way in and out of
// "current.json", on the parsed JSON value: retired tool calls removed and
// the secrets of stored http_request inputs redacted. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace orvane::chat {

// The tool whose calls and results no stored session keeps.
inline constexpr std::string_view kRetiredChatTool = "search_transcriptions";
// The tool whose stored inputs are redacted.
inline constexpr std::string_view kRedactedInputTool = "http_request";

// Removes the top-level "pending_destructive_confirmation"; true when it was there.
bool drop_pending_destructive_confirmation(orvane::json::Value& session);

// Removes every "search_transcriptions" call with its results, the messages
// left without content and the context checkpoint; true when a call was found.
bool sanitize_chat_session(orvane::json::Value& session);

// Replaces the headers, the body and the query values of stored
// http_request inputs; true when anything was replaced (an input already
// redacted counts again).
bool redact_stored_tool_inputs(orvane::json::Value& session);
// The same for one stored message.
bool redact_message_tool_inputs(orvane::json::Value& message);

// The parameter names of a URL query, in order and with repeats: pieces
// split at "&" (empty ones skipped), the part before "=", form-decoded.
std::vector<std::string> url_query_parameter_names(std::string_view query);

// Removes every element of a message array whose "content" is an empty array.
void drop_empty_content_messages(orvane::json::Value& messages);

}  // namespace orvane::chat
