/*
 * Decides from an assembled body whether the model finished normally. The provider's wire format
 * picks the check: Responses bodies are judged by their status, Chat Completions bodies by the
 * first choice's finish reason, and the Anthropic and Gemini formats are passed without a look at
 * the body. No value means a normal end.
 */
#include "chat/streaming/terminal_status.h"

#include <fmt/format.h>

#include "ai/providers/provider_registry.h"
#include "chat/streaming/stream_accumulator.h"
#include "core/text.h"

namespace orvane::chat {

namespace terminal_status {

using orvane::json::Value;

// Tests with contains() first, because at() throws on a path that does not exist.
const Value* at(const Value& value, const char* pointer) {
  const Value::json_pointer path(pointer);
  return value.contains(path) ? &value.at(path) : nullptr;
}

std::string failed(std::string message) { return fmt::format("{} {}", kTerminalStatusPrefix, message); }

std::optional<std::string> responses_status(const Value& body) {
  const Value* status = orvane::json::find_member(body, "status");
  if (!status || !status->is_string()) return failed("Responses response is missing status");
  const std::string& text = status->get_ref<const std::string&>();
  if (text == "completed") return std::nullopt;
  // The first of these that exists decides, and a non-string there leaves the reason out. A
  // "failed" status with error code "rate_limit" gives "llm_terminal_status: Responses
  // status=failed reason=rate_limit".
  for (const char* pointer : {"/incomplete_details/reason", "/error/code", "/error/type"}) {
    const Value* reason = at(body, pointer);
    if (!reason) continue;
    if (reason->is_string()) return failed("Responses status=" + text + " reason=" + reason->get<std::string>());
    break;
  }
  return failed("Responses status=" + text);
}

std::optional<std::string> chat_completions_status(const Value& body) {
  const Value* reason = at(body, "/choices/0/finish_reason");
  if (!reason || !reason->is_string()) return failed("Chat Completions response is missing finish_reason");
  const std::string& text = reason->get_ref<const std::string&>();
  // Compared without regard to case, so "STOP" is a normal end, while the failure text keeps the
  // spelling received.
  const std::string lowered = core::ascii_lower(text);
  if (lowered == "stop" || lowered == "tool_calls" || lowered == "function_call") return std::nullopt;
  return failed("Chat Completions finish_reason=" + truncate_error_detail(text));
}

}  // namespace terminal_status

std::optional<std::string> terminal_status_from_response(const agent::ModelAnswer& answer) {
  switch (ai::wire_provider(answer.provider_id).wire) {
    case ai::WireFormat::responses:
      return terminal_status::responses_status(answer.body);
    case ai::WireFormat::anthropic:
    case ai::WireFormat::gemini:
      return std::nullopt;
    case ai::WireFormat::chat_completions:
      break;
  }
  return terminal_status::chat_completions_status(answer.body);
}

}  // namespace orvane::chat
