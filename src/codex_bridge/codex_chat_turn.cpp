#include "codex_bridge/codex_chat_turn.h"

#include <utility>

#include "codex_bridge/codex_route.h"
#include "core/uuid.h"

namespace orvane::agent::codex {

namespace codex_chat_turn {

constexpr std::string_view kIsolationPrefix = "助理 Codex 认证隔离失败：";

template <class T>
void append(std::vector<T>* list, std::vector<T>& records) {
  if (list) std::ranges::move(records, std::back_inserter(*list));
}

}  // namespace codex_chat_turn

std::string new_codex_chat_run_id() { return "chat_" + core::uuid_v4(); }

boost::asio::awaitable<Result<CodexTurnOutcome>> run_codex_chat_turn(CodexChatTurnRequest request) {
  CodexRunState state;
  state.events = request.events;
  state.profile = AgentProfile::assistant_chat;
  state.run_id = request.run_id;
  state.tool_registry = request.tool_registry;
  state.tool_context = request.tool_context;
  state.request_approval = std::move(request.request_approval);

  CodexRoute route{.prepare = [mode = std::string(codex_home_mode_name(request.home_mode)), dir = request.config_dir,
                               network = request.network]() -> Result<CodexChildPreparation> {
                     auto launch = prepare_isolated_codex_child_spec(mode, dir, network);
                     if (!launch) {
                       return fail(launch.error().starts_with(codex_chat_turn::kIsolationPrefix)
                                       ? launch.error()
                                       : std::string(kCodexLaunchFailed));
                     }
                     // The isolated workspace, never the configuration folder that holds config.json.
                     std::filesystem::path working_dir = launch->working_dir.value_or(std::filesystem::path());
                     return CodexChildPreparation{std::move(*launch), std::move(working_dir), nullptr};
                   },
                   .turn = {.mode = CodexAccessMode::tools_only,
                            .working_dir = {},
                            .model = codex_model_spec(request.model_spec, request.reasoning_effort),
                            .instructions = std::move(request.system_prompt),
                            .text = std::move(request.prompt_text),
                            .images = {},
                            .base_dir = request.config_dir.value_or(std::filesystem::path())},
                   .text_sink = request.text_sink,
                   .cancel = nullptr,
                   .probe_limit = request.probe_limit};
  for (auto& data : request.images_base64) route.turn.images.push_back({std::move(data), "image/jpeg", std::nullopt});

  auto served = co_await run_codex_route(std::move(route), state);
  codex_chat_turn::append(request.tool_executions, state.tool_executions);
  codex_chat_turn::append(request.codex_events, state.codex_events);
  co_return std::move(*served);  // never stopped but by dropping: the route has no cancel flag
}

}  // namespace orvane::agent::codex
