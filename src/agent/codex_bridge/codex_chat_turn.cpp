/*
 * Runs one chat turn against a local Codex app server, from finding the runtime to ending the
 * child process. Each step feeds the next: the runtime gives the program path, the isolated spec
 * gives the working directory, and the session and run state go by reference into the turn start
 * and then the loop. Errors before the session exists return at once; later ones are held in the
 * outcome until records are handed over and the server is killed.
 */
#include "agent/codex_bridge/codex_chat_turn.h"

#include <utility>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_wait.h"
#include "agent/codex_bridge/codex_turn_loop.h"
#include "agent/codex_bridge/codex_turn_start.h"
#include "agent/records/log_target.h"
#include "core/runtime/blocking.h"
#include "core/uuid.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_chat_turn {

constexpr std::string_view kIsolationPrefix = "助理 Codex 认证隔离失败：";

template <class T>
void append(std::vector<T>* list, std::vector<T>& records) {
  // A null list means the caller does not want these records; they then stay in the run state and
  // go away with it.
  if (list) std::ranges::move(records, std::back_inserter(*list));
}

}  // namespace codex_chat_turn

std::string new_codex_chat_run_id() { return "chat_" + core::uuid_v4(); }

boost::asio::awaitable<Result<CodexTurnOutcome>> run_codex_chat_turn(CodexChatTurnRequest request) {
  auto runtime = co_await ensure_codex_runtime(request.probe_limit);
  if (!runtime) co_return fail(runtime.error());

  // The lambda owns copies of its inputs, so nothing it reads on the blocking thread depends on
  // the request.
  auto prepare = [mode = std::string(codex_home_mode_name(request.home_mode)), dir = request.config_dir,
                  network = request.network] { return prepare_isolated_codex_child_spec(mode, dir, network); };
  auto launch = co_await core::runtime::spawn_blocking(std::move(prepare));
  if (!launch) {
    // Only an error that starts with the isolation prefix keeps its own text; any other becomes
    // the general launch message.
    co_return fail(launch.error().starts_with(codex_chat_turn::kIsolationPrefix) ? launch.error()
                                                                                : std::string(kCodexLaunchFailed));
  }
  launch->program = runtime->path;
  // The isolated workspace, never the configuration folder that holds config.json.
  const std::filesystem::path working_dir = launch->working_dir.value_or(std::filesystem::path());
  // The spec is moved away here, which is why the working directory was copied out beforehand.
  auto session = co_await start_codex_app_server(std::move(*launch));
  if (!session) co_return fail(std::string(kCodexLaunchFailed));

  CodexRunState state;
  state.events = request.events;
  state.profile = AgentProfile::assistant_chat;
  state.run_id = request.run_id;
  state.tool_registry = request.tool_registry;
  state.tool_context = request.tool_context;
  state.request_approval = std::move(request.request_approval);

  CodexTurnRequest turn{.mode = CodexAccessMode::tools_only,
                        .working_dir = working_dir,
                        .model = codex_model_spec(request.model_spec, request.reasoning_effort),
                        .instructions = std::move(request.system_prompt),
                        .text = std::move(request.prompt_text),
                        .images = {},
                        .base_dir = request.config_dir.value_or(std::filesystem::path())};
  for (auto& data : request.images_base64) turn.images.push_back({std::move(data), "image/jpeg", std::nullopt});

  Result<CodexTurnOutcome> outcome = fail(std::string());
  auto ids = co_await start_codex_turn(*session, state, turn);
  if (ids) {
    outcome = co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, request.text_sink);
  } else {
    outcome = fail(ids.error());
  }
  // Reached after a failed turn too, so the caller also receives what a partial turn recorded.
  codex_chat_turn::append(request.tool_executions, state.tool_executions);
  codex_chat_turn::append(request.codex_events, state.codex_events);
  // No return lies between the server's start and this call; an added early return would have to
  // kill the session itself.
  co_await kill_codex_app_server(*session);
  if (!outcome) {
    log::warn(kLogTarget, "[CodexRuntime] Local Codex turn failed");
    co_return fail(with_codex_notice(kCodexTurnFailed, state.retry_notice));
  }
  co_return outcome;
}

}  // namespace orvane::agent::codex
