#include "codex_bridge/codex_turn_start.h"

#include "agent/codex/codex_model_catalog.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"

namespace orvane::agent::codex {

namespace codex_turn_start {

using Instant = std::chrono::steady_clock::time_point;

Instant now() { return core::runtime::Runtime::require_current("start_codex_turn").clock().now_monotonic(); }

std::uint64_t millis_since(Instant start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count());
}

// One request with its trace pair; the response record holds the result or the failure.
boost::asio::awaitable<Result<json::Value>> traced_request(CodexAppServer& session, CodexRunState& state,
                                                           std::string method, json::Value params) {
  push_codex_trace_event(state.codex_events, method, "client_request", std::nullopt, &params);
  const Instant start = now();
  auto result = co_await codex_request(session, method, std::move(params), kCodexRequestLimit);
  if (result) {
    push_codex_trace_event(state.codex_events, method, "client_response", millis_since(start), nullptr, &*result);
  } else {
    push_codex_trace_event(state.codex_events, method, "client_response", millis_since(start), nullptr, nullptr,
                           result.error());
  }
  co_return result;
}

Result<std::string> id_at(const json::Value& result, std::string_view outer, std::string_view missing) {
  const json::Value* object = json::find_member(result, outer);
  const json::Value* id = object ? json::find_member(*object, "id") : nullptr;
  if (!id || !id->is_string()) return fail(std::string(missing));
  return id->get<std::string>();
}

}  // namespace codex_turn_start

boost::asio::awaitable<Result<CodexTurnIds>> start_codex_turn(CodexAppServer& session, CodexRunState& state,
                                                              const CodexTurnRequest& request) {
  using namespace codex_turn_start;
  const json::Value empty = json::Value::object();
  push_codex_trace_event(state.codex_events, "initialize", "client_request", std::nullopt, &empty);
  const Instant start = now();
  if (auto initialized = co_await initialize_codex_app_server(session); !initialized) {
    push_codex_trace_event(state.codex_events, "initialize", "client_response", millis_since(start), nullptr, nullptr,
                           initialized.error());
    co_return fail(initialized.error());
  }
  const json::Value ok{{"ok", true}};
  push_codex_trace_event(state.codex_events, "initialize", "client_response", millis_since(start), nullptr, &ok);

  json::Value tools = codex_dynamic_tool_specs(state.tool_registry->collect_tool_definitions());
  json::Value thread_params = build_codex_thread_params(request.mode, request.working_dir, request.model,
                                                        request.instructions, std::move(tools));
  if (auto confined = co_await confine_codex_thread(thread_params, session, request.working_dir, request.model);
      !confined)
    co_return fail(confined.error());
  auto thread = co_await traced_request(session, state, "thread/start", std::move(thread_params));
  if (!thread) co_return fail(thread.error());
  auto thread_id = id_at(*thread, "thread", "Codex app-server 未返回 thread id");
  if (!thread_id) co_return fail(thread_id.error());

  json::Value input = codex_turn_input_items(request.text, request.images, request.base_dir);
  json::Value turn_params =
      build_codex_turn_params(request.mode, *thread_id, std::move(input), request.working_dir, request.model);
  auto turn = co_await traced_request(session, state, "turn/start", std::move(turn_params));
  if (!turn) co_return fail(turn.error());
  auto turn_id = id_at(*turn, "turn", "Codex app-server 未返回 turn id");
  if (!turn_id) co_return fail(turn_id.error());
  co_return CodexTurnIds{std::move(*thread_id), std::move(*turn_id)};
}

}  // namespace orvane::agent::codex
