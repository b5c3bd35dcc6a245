/*
 * Serves one agent run with a Codex child: check the program, prepare a home and working folder
 * off the run's task, start the child, run a single turn, stop the child and fold the outcome into
 * the caller's records. The turn's working data gathers in a CodexRunState, whose traces are moved
 * to the records before success, failure or cancellation is told apart. Progress goes out as
 * events along the way, beginning with the thinking status.
 */
#include "agent/codex_bridge/codex_agent_route.h"

#include <utility>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_home.h"
#include "agent/codex_bridge/codex_chat_turn.h"
#include "agent/codex_bridge/codex_tool_calls.h"
#include "agent/codex_bridge/codex_turn_loop.h"
#include "agent/codex_bridge/codex_turn_start.h"
#include "agent/log_target.h"
#include "agent/trace_builders.h"
#include "core/runtime/blocking.h"
#include "core/runtime/task_waits.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_agent_route {

void emit(const CodexAgentRunRequest& request, const AgentEvent& event) {
  // A run without an event bus works the same, only silently.
  if (request.events) emit_agent_event_for_run(*request.events, event, request.profile, request.run_id);
}

void emit_status(const CodexAgentRunRequest& request, SessionStatus status) { emit(request, StatusChangeEvent{status}); }

Result<CodexAgentAnswer> failed(const CodexAgentRunRequest& request, std::string message) {
  // The event takes a copy, so the message can still be moved into the result afterwards.
  emit(request, ErrorEvent{message});
  return fail(std::move(message));
}

// A cancelled run is a successful Result with `cancelled` set, not an error, so callers must check
// the flag before using the answer. It still carries the usage counted so far.
CodexAgentAnswer cancelled(const CodexAgentRunRequest& request, const CodexAgentRunRecords& records) {
  emit_status(request, SessionStatus::cancelled);
  return CodexAgentAnswer{.cancelled = true, .usage = records.usage, .answer_text = {}, .reply_bundle = std::nullopt,
                          .output_mode = RespondOutputMode::notify, .generated_images = {}};
}

// `llm_calls` is not added here, because run_codex_agent counts the call itself.
void add_usage(SessionUsage& run, const SessionUsage& turn) {
  run.input_tokens += turn.input_tokens;
  run.output_tokens += turn.output_tokens;
  run.cache_read_tokens += turn.cache_read_tokens;
  run.tool_duration_ms += turn.tool_duration_ms;
  run.tool_calls += turn.tool_calls;
  run.retries += turn.retries;
  // Credits stay empty until a turn reports some: none plus 0.5 gives 0.5, and a further 0.25
  // gives 0.75.
  if (turn.credits) run.credits = run.credits.value_or(0.0) + *turn.credits;
}

// The home and an empty working folder of the run's own.
struct Prepared {
  CodexChildSpec launch;
  std::shared_ptr<IsolatedCodexHome> workspace;
};

Result<Prepared> prepare(std::string mode, std::filesystem::path config_dir, config::CodexNetworkSettings network) {
  auto launch = prepare_codex_child_spec(mode, config_dir, network);
  if (!launch) return fail(launch.error());
  auto workspace = make_codex_workspace(config_dir, "agent-");
  if (!workspace) return fail(workspace.error());
  return Prepared{std::move(*launch), std::move(*workspace)};
}

}  // namespace codex_agent_route

bool takes_codex_route(std::string_view provider) { return is_codex_provider(provider); }

boost::asio::awaitable<Result<CodexAgentAnswer>> run_codex_agent(CodexAgentRunRequest request,
                                                                 CodexAgentRunRecords& records) {
  using namespace codex_agent_route;
  emit_status(request, SessionStatus::thinking);
  // Counted before the first cancel check, so even a run cancelled at once reports one call.
  records.usage.llm_calls += 1;
  if (request.cancel.is_cancelled()) co_return cancelled(request, records);

  // A provider that implies the managed home wins over the setting; for the others the sign-in
  // mode text decides.
  const CodexHomeMode mode = codex_home_mode_for_provider(request.provider) == CodexHomeMode::managed
                                 ? CodexHomeMode::managed
                                 : normalize_codex_auth_mode(request.codex_auth_mode);
  auto runtime = co_await ensure_codex_runtime(request.probe_limit);
  if (!runtime) co_return failed(request, runtime.error());

  // `tool_context` is dereferenced without a check, so the request must carry one.
  const std::filesystem::path config_dir = request.tool_context->data_dir;
  // The closure owns copies of all it needs, so the blocking work does not reach into `request`
  // from another thread.
  auto make = [mode = std::string(codex_home_mode_name(mode)), config_dir, network = request.codex_network] {
    return prepare(mode, config_dir, network);
  };
  auto prepared = co_await core::runtime::spawn_blocking(std::move(make));
  if (!prepared) co_return failed(request, std::string(kCodexLaunchFailed));
  // Declared before the child, so the folder goes after it.
  const std::shared_ptr<IsolatedCodexHome> workspace = std::move(prepared->workspace);
  // prepare() is not given the program's path, so it is filled in here, before the child starts.
  prepared->launch.program = runtime->path;
  auto session = co_await start_codex_app_server(std::move(prepared->launch));
  if (!session) co_return failed(request, std::string(kCodexLaunchFailed));

  // `state` and `turn` are used by reference inside the turn, so both have to outlive it.
  CodexRunState state;
  state.events = request.events;
  state.profile = request.profile;
  state.run_id = request.run_id;
  state.tool_registry = request.tool_registry;
  state.tool_context = request.tool_context;
  state.interpret_respond = std::move(request.interpret_respond);
  // The child works in the run's own empty folder, while `base_dir` is the configuration folder,
  // against which relative image paths are resolved.
  CodexTurnRequest turn{.mode = CodexAccessMode::read_only,
                        .working_dir = workspace->folder(),
                        .model = codex_model_spec(request.model, request.codex_reasoning_effort),
                        .instructions = request.system_prompt,
                        .text = request.user_text,
                        .images = std::move(request.images),
                        .base_dir = config_dir};
  if (request.codex_service_tier && !core::is_blank(*request.codex_service_tier))
    turn.model.service_tier = *request.codex_service_tier;

  // The closure is a named variable on purpose: a coroutine lambda reads its captures through the
  // closure object, which must still exist whenever the coroutine resumes.
  auto serve = [&]() -> boost::asio::awaitable<Result<CodexTurnOutcome>> {
    auto ids = co_await start_codex_turn(*session, state, turn);
    if (!ids) co_return fail(ids.error());
    co_return co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, nullptr);
  };
  // The result has two levels: an empty outer value means the run was cancelled, and the inner
  // Result tells whether the turn succeeded.
  auto served = co_await core::runtime::until_cancelled(request.cancel, serve());

  // Done before the outcome is examined, so a failed or cancelled turn still leaves its tool and
  // event traces in the records.
  std::ranges::move(state.tool_executions, std::back_inserter(records.tool_executions));
  std::ranges::move(state.codex_events, std::back_inserter(records.codex_events));
  // Placed ahead of the returns below so that the child is stopped on each of them.
  co_await kill_codex_app_server(*session);
  if (!served) co_return cancelled(request, records);
  if (!*served) {
    log::warn(kLogTarget, "[CodexRuntime] Local Codex turn failed");
    co_return failed(request, std::string(kCodexTurnFailed));
  }

  CodexTurnOutcome& outcome = **served;
  add_usage(records.usage, outcome.usage);
  for (auto& path : outcome.screenshot_paths) {
    // Keeps the first occurrence and the order: a, b followed by b, c gives a, b, c.
    if (std::ranges::find(records.image_paths, path) == records.image_paths.end()) records.image_paths.push_back(path);
  }
  // The text is copied here because it is tested below and only moved out in the final return.
  records.messages.push_back(json::Value{{"role", "assistant"}, {"content", outcome.text}});
  if (outcome.output_mode == RespondOutputMode::reply_bundle) {
    const std::uint64_t attachments = outcome.bundle ? outcome.bundle->attachments.size() : 0;
    // Either the answer or the bundle's own text is enough. A blank answer without a bundle gives
    // zero attachments and false.
    const bool text_ready = !core::is_blank(outcome.text) || (outcome.bundle && !core::is_blank(outcome.bundle->text));
    records.runtime_events.push_back(reply_bundle_validated_trace(std::nullopt, attachments, text_ready));
    // A reply bundle leaves the status at tool_running; this route reports completed only for the
    // other output modes.
    emit_status(request, SessionStatus::tool_running);
  } else {
    emit_status(request, SessionStatus::completed);
  }
  co_return CodexAgentAnswer{.cancelled = false,
                             .usage = records.usage,
                             .answer_text = std::move(outcome.text),
                             .reply_bundle = std::move(outcome.bundle),
                             .output_mode = outcome.output_mode,
                             .generated_images = std::move(outcome.generated_images)};
}

}  // namespace orvane::agent::codex
