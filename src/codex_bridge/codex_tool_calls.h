#pragma once
// The app-server's "item/tool/call" requests during a turn: the call is
// checked, run through the run's tool registry within 120 s (a destructive
// operation first goes to the user for approval), booked into the run state
// and answered. Every refusal and failure is an answer with `success` false;
// the turn goes on. Runs on the turn loop's task.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "codex_bridge/codex_run_state.h"
#include "agent/tool_result.h"
#include "json/value.h"

namespace orvane::agent::codex {

inline constexpr std::string_view kCodexRespondAccepted = "Response accepted. Stop calling tools and finish the Codex turn.";

struct DynamicToolCall {
  std::string thread_id;
  std::string turn_id;
  std::string call_id;
  std::string tool;
  json::Value arguments;  // an empty object when the call has none
};

// None unless "threadId", "turnId", "callId" and "tool" are strings.
std::optional<DynamicToolCall> parse_dynamic_tool_call(const json::Value& params);

// The answer to one "item/tool/call" request; never fails.
boost::asio::awaitable<json::Value> handle_codex_server_request(CodexRunState& state, const json::Value& params,
                                                                std::string thread_id, std::string turn_id);

json::Value codex_tool_response_body(json::Value content_items, bool success);
// The output text first, then the images of data "images" (or of data "image_base64") as data URLs.
json::Value tool_result_content_items(const ToolResult& output);
// The notice of a successful call that changed something the user sees; none for other calls.
std::optional<RespondDelivery> tool_activity_summary(std::string_view tool, const json::Value& arguments,
                                                   const ToolResult& output);
// Adds the result's screenshot paths to the run's list, each once.
void collect_tool_result_images(CodexRunState& state, const ToolResult& output);
void emit_codex_agent_event(const CodexRunState& state, const AgentEvent& event);

}  // namespace orvane::agent::codex
