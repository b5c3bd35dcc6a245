/*
 * Turns the argument text of a recorded tool call back into JSON, falling back to an empty object
 * so that the caller has a value to send.
 */
#include "agent/wire/tool_arguments.h"

#include "agent_records/log_target.h"
#include "json/read_write.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

json::Value parse_tool_arguments(const json::Value& call, std::string_view format) {
  // Static, so the pointer text is parsed once, on the first call.
  static const json::Value::json_pointer arguments_at("/function/arguments");
  const std::string* text = json::find_string_at(call, arguments_at);
  if (!text) return json::Value::object();
  auto parsed = json::parse(*text);
  if (parsed) return std::move(*parsed);
  log::warn(kLogTarget, "[Agent LLM] Failed to parse tool arguments for {}: {}", format,
            total_recall::learning::outgoing_text(parsed.error()));
  return json::Value::object();
}

}  // namespace orvane::agent
