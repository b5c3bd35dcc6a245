/*
 * Answers the tool calls that Codex sends during a turn: a request is parsed, matched to the
 * current thread and turn, run, and turned into a JSON response. The respond tool takes its own
 * path and sets the run's final delivery; other tools go through the registry, with a second run
 * if the user approves a pending operation. Each path writes what happened into the shared
 * CodexRunState, from which the reply and the history are later built. Failures become responses
 * with success set to false, so Codex can read the error and go on.
 */
#include "codex_bridge/codex_tool_calls.h"

#include <array>
#include <utility>

#include "agent/codex/codex_app_server.h"
#include "agent_records/events_json.h"
#include "agent_records/log_target.h"
#include "agent/tool_titles.h"
#include "agent_tools/tool_call_route.h"
#include "agent_tools/tool_registry.h"
#include "agent/trace_builders.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent::codex {

namespace codex_tool_calls {

constexpr std::string_view kInvalidParams = "Invalid Codex dynamic tool call params.";
constexpr std::string_view kOtherTurn = "Ignoring tool call for a different Codex turn.";

// Success of these tools is enough for a fallback reply. The clipboard and text_field tools are
// not listed because they qualify for some actions alone, which tool_activity_summary tells by the
// result's title.
constexpr std::array<std::string_view, 8> kSummarisedTools = {
    "open_url",   "keyboard",          "edit_file",          "write_file",
    "delete_file", "learn_dictionary", "write_episode_summary", "update_knowledge_note"};

using Instant = std::chrono::steady_clock::time_point;

Instant now() { return core::runtime::Runtime::require_current("handle_codex_server_request").clock().now_monotonic(); }

// Uses the monotonic clock, so changes of the wall clock do not disturb it. Fractions are cut off:
// 1.9 ms gives 1.
std::uint64_t millis_since(Instant start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count());
}

ToolCall trace_call(const DynamicToolCall& call) { return ToolCall{call.call_id, call.tool, call.arguments, std::nullopt}; }

json::Value call_params(const DynamicToolCall& call) { return json::Value{{"callId", call.call_id}, {"tool", call.tool}}; }

// Returns a pointer into value, or null when the member is missing or not a string. The pointer
// holds as long as value is neither changed nor destroyed.
const std::string* string_member(const json::Value& value, std::string_view key) {
  const json::Value* member = json::find_member(value, key);
  return member && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

json::Value image_item(std::string_view media_type, std::string_view data) {
  return json::Value{{"type", "inputImage"},
                     {"imageUrl", "data:" + std::string(media_type) + ";base64," + std::string(data)}};
}

std::string_view mime_of(const json::Value& value) {
  const std::string* mime = string_member(value, "mime");
  return mime ? std::string_view(*mime) : std::string_view("image/jpeg");
}

// One registry run of the call within the limit; the run is cancelled when the limit passes.
boost::asio::awaitable<ToolOutcome> run_tool(CodexRunState& state, std::string tool, json::Value arguments) {
  auto routed = co_await route_tool_call(state.tool_registry, tool, std::move(arguments), state.tool_context);
  // An empty result means the limit passed, which becomes an ordinary tool error. The name is not
  // moved into the call above because this text needs it.
  if (!routed) co_return std::unexpected(tool_timed_out_error(tool));
  co_return std::move(*routed);
}

// A failed call: the user's decision on the operation the tool left pending, and its second run when approved.
boost::asio::awaitable<ToolOutcome> run_after_approval(CodexRunState& state, const DynamicToolCall& call,
                                                       std::string failure) {
  auto grant = co_await approve_pending_operation(state.tool_context->approval_store, call.call_id, call.tool,
                                                  call.arguments, std::move(failure), state.request_approval);
  // Without a grant the tool does not run again, and the text that came back takes the place of
  // the result.
  if (!grant) co_return std::unexpected(std::move(grant.error().text));
  co_return co_await run_tool(state, call.tool, call.arguments);
}

json::Value report_failure(CodexRunState& state, const DynamicToolCall& call, const std::string& error, Instant start) {
  state.tool_executions.push_back(tool_error_execution_trace(std::nullopt, trace_call(call), error));
  state.usage.tool_calls += 1;
  // The flag records that something visible had been done before this failure. When no visible
  // text action was counted, it stays as it was.
  if (state.visible_actions.visible_text_actions > 0) state.visible_actions.failed_after_visible_action = true;
  log::warn(kLogTarget, "[CodexRuntime] Tool error for {}: {}", call.tool, total_recall::learning::outgoing_text(error));
  emit_codex_agent_event(state, ToolErrorEvent{call.call_id, error});
  json::Value answer = codex_text_tool_response("Error: " + error, false);
  const json::Value params = call_params(call);
  push_codex_trace_event(state.codex_events, "item/tool/call", "client_response", millis_since(start), &params, &answer,
                         error);
  return answer;
}

json::Value report_success(CodexRunState& state, const DynamicToolCall& call, const ToolResult& output, Instant start) {
  state.tool_executions.push_back(tool_execution_trace_from_result(std::nullopt, trace_call(call), output));
  state.usage.tool_calls += 1;
  // Adds the duration the tool reported, whereas the trace event below measures from start and so
  // includes any wait for approval.
  state.usage.tool_duration_ms += output.duration_ms;
  collect_tool_result_images(state, output);
  record_visible_action(state.visible_actions, call.tool, call.arguments, output.title);
  emit_codex_agent_event(
      state, ToolResultEvent{call.call_id, output.title, output.preview, output.truncated, output.duration_ms});
  // The plan event is sent even if the steps are missing or cannot be read; its step list then
  // keeps its default.
  if (call.tool == "plan" && output.data) {
    PlanUpdateEvent plan;
    if (const json::Value* steps = json::find_member(*output.data, "plan_steps")) {
      if (auto read = json::read_value<std::vector<PlanStep>>(*steps)) plan.steps = std::move(*read);
    }
    if (const std::string* explanation = string_member(*output.data, "plan_explanation")) plan.explanation = *explanation;
    emit_codex_agent_event(state, plan);
  }
  // The latest summarised call wins, and a call without a summary leaves the earlier reply in
  // place.
  if (auto summary = tool_activity_summary(call.tool, call.arguments, output)) state.fallback_reply = std::move(summary);
  json::Value answer = codex_tool_response_body(tool_result_content_items(output), true);
  const json::Value params = call_params(call);
  push_codex_trace_event(state.codex_events, "item/tool/call", "client_response", millis_since(start), &params, &answer);
  return answer;
}

boost::asio::awaitable<json::Value> answer_respond(CodexRunState& state, const DynamicToolCall& call) {
  const Instant start = now();
  auto delivery = co_await interpret_respond_call(call.arguments, state.visible_actions, state.tool_context);
  state.usage.tool_calls += 1;
  // A rejected respond call leaves final_delivery untouched, so an earlier accepted delivery
  // remains and Codex may call the tool again.
  if (!delivery) {
    state.tool_executions.push_back(tool_error_execution_trace(std::nullopt, trace_call(call), delivery.error()));
    emit_codex_agent_event(state, ToolErrorEvent{call.call_id, delivery.error()});
    co_return codex_text_tool_response("Error: " + delivery.error(), false);
  }
  // The trace reads the delivery's mode and text, so it must come before the move on the next
  // line. A later accepted call replaces the stored delivery.
  state.tool_executions.push_back(respond_execution_trace(std::nullopt, trace_call(call), delivery->mode, delivery->text));
  state.final_delivery = std::move(*delivery);
  emit_codex_agent_event(state, ToolResultEvent{call.call_id, "respond", "响应已接收", false, 0});
  json::Value answer = codex_text_tool_response(kCodexRespondAccepted, true);
  const json::Value params = call_params(call);
  push_codex_trace_event(state.codex_events, "item/tool/call", "client_response", millis_since(start), &params, &answer);
  co_return answer;
}

// For requests that run no tool: they are traced with zero duration but add nothing to the tool
// count and send no agent event.
json::Value refuse(CodexRunState& state, std::string_view text) {
  json::Value answer = codex_text_tool_response(text, false);
  push_codex_trace_event(state.codex_events, "item/tool/call", "client_response", 0, nullptr, &answer, text);
  return answer;
}

}  // namespace codex_tool_calls

std::optional<DynamicToolCall> parse_dynamic_tool_call(const json::Value& params) {
  using codex_tool_calls::string_member;
  const std::string* thread_id = string_member(params, "threadId");
  const std::string* turn_id = string_member(params, "turnId");
  const std::string* call_id = string_member(params, "callId");
  const std::string* tool = string_member(params, "tool");
  // The three ids and the tool name are required, and one missing or of another type rejects the
  // request. Missing arguments are allowed and become an empty object, as for a tool that takes
  // none.
  if (!thread_id || !turn_id || !call_id || !tool) return std::nullopt;
  const json::Value* arguments = json::find_member(params, "arguments");
  return DynamicToolCall{*thread_id, *turn_id, *call_id, *tool, arguments ? *arguments : json::Value::object()};
}

boost::asio::awaitable<json::Value> handle_codex_server_request(CodexRunState& state, const json::Value& params,
                                                                std::string thread_id, std::string turn_id) {
  using namespace codex_tool_calls;
  push_codex_trace_event(state.codex_events, "item/tool/call", "server_request", std::nullopt, &params);
  // The parsed call holds its own copies, and params is not read after this line, so it need not
  // outlive the waits that follow.
  auto call = parse_dynamic_tool_call(params);
  if (!call) co_return refuse(state, kInvalidParams);
  // Checked before any event is sent or tool is run, so a stray call for another turn cannot act
  // on this run.
  if (call->thread_id != thread_id || call->turn_id != turn_id) co_return refuse(state, kOtherTurn);
  if (state.events) summarize_tool_call(*state.events, call->call_id, call->tool, call->arguments, state.profile, state.run_id);
  emit_codex_agent_event(state, StatusChangeEvent{SessionStatus::tool_running});
  if (call->tool == "respond") co_return co_await answer_respond(state, *call);

  // Taken before the first run, so the logged time covers both runs and the approval between them.
  const Instant start = now();
  ToolOutcome outcome = co_await run_tool(state, call->tool, call->arguments);
  // Any failed first run passes through the approval step, whose outcome replaces it; the reports
  // below therefore see one final result per call.
  if (!outcome) outcome = co_await run_after_approval(state, *call, std::move(outcome.error()));
  json::Value answer = outcome ? report_success(state, *call, *outcome, start) : report_failure(state, *call, outcome.error(), start);
  log::debug(kLogTarget, "[CodexRuntime] Dynamic tool '{}' finished in {}ms", call->tool, millis_since(start));
  co_return answer;
}

json::Value codex_tool_response_body(json::Value content_items, bool success) {
  return json::Value{{"contentItems", std::move(content_items)}, {"success", success}};
}

json::Value tool_result_content_items(const ToolResult& output) {
  using namespace codex_tool_calls;
  // The text item comes first and is present even when the output is empty.
  json::Value items = json::Value::array({{{"type", "inputText"}, {"text", output.output}}});
  if (!output.data) return items;
  if (const json::Value* images = json::find_member(*output.data, "images"); images && images->is_array()) {
    for (const auto& image : *images) {
      if (const std::string* data = string_member(image, "image_base64")) items.push_back(image_item(mime_of(image), *data));
    }
    // More than one item means that the list supplied an image, so the single image_base64 member
    // is left out. With three entries of which two hold data, the result has three items: the text
    // and two images. An empty list falls through to the single member.
    if (items.size() > 1) return items;
  }
  if (const std::string* data = string_member(*output.data, "image_base64"))
    items.push_back(image_item(mime_of(*output.data), *data));
  return items;
}

std::optional<RespondDelivery> tool_activity_summary(std::string_view tool, const json::Value& arguments,
                                                   const ToolResult& output) {
  // The titles decide for two tools: "clipboard: write_file" qualifies, while a clipboard title
  // without the "write_" part gives no summary.
  const bool summarised =
      std::ranges::find(codex_tool_calls::kSummarisedTools, tool) != codex_tool_calls::kSummarisedTools.end() ||
      (tool == "clipboard" && output.title.starts_with("clipboard: write_")) ||
      (tool == "text_field" &&
       (output.title.starts_with("text_field: insert_") || output.title.starts_with("text_field: replace_")));
  if (!summarised) return std::nullopt;
  // A fresh tracker makes the label describe this one call; the run's own tracker would bring in
  // earlier actions.
  VisibleActionTracker fresh;
  record_visible_action(fresh, tool, arguments, output.title);
  if (auto delivered = respond_filled_fields_label(fresh))
    return RespondDelivery{RespondOutputMode::notify, std::move(*delivered), std::nullopt};
  // The first text that is not blank wins. With a blank preview and the output " saved ", the
  // reply is "已完成：saved".
  for (const std::string* text : {&output.preview, &output.output, &output.title}) {
    const std::string_view trimmed = core::trim_white_space(*text);
    if (!trimmed.empty()) return RespondDelivery{RespondOutputMode::notify, "已完成：" + std::string(trimmed), std::nullopt};
  }
  return std::nullopt;
}

void collect_tool_result_images(CodexRunState& state, const ToolResult& output) {
  if (!output.data) return;
  // Accepts null and values that are not strings, so the lookups below need no checks of their
  // own. A path named both at the top level and in an image entry is stored once, at its first
  // place.
  auto add = [&](const json::Value* value) {
    if (!value || !value->is_string()) return;
    const auto& path = value->get_ref<const std::string&>();
    if (std::ranges::find(state.screenshot_paths, path) == state.screenshot_paths.end()) state.screenshot_paths.push_back(path);
  };
  const json::Value& data = *output.data;
  add(json::find_member(data, "screenshot_path"));
  if (const json::Value* paths = json::find_member(data, "screenshot_paths"); paths && paths->is_array()) {
    for (const auto& path : *paths) add(&path);
  }
  if (const json::Value* images = json::find_member(data, "images"); images && images->is_array()) {
    for (const auto& image : *images) add(json::find_member(image, "screenshot_path"));
  }
}

void emit_codex_agent_event(const CodexRunState& state, const AgentEvent& event) {
  // Without an event bus the event is dropped, while the callers still fill traces and usage in
  // the state.
  if (state.events) emit_agent_event_for_run(*state.events, event, state.profile, state.run_id);
}

}  // namespace orvane::agent::codex
