/*
 * Answers one agent run through a Codex app server started as a child process. The route finds the
 * runtime, prepares a home and a working folder, starts the child, and lets the turn race against
 * the run's cancel flag. The child is stopped before the outcome is looked at, and only then are
 * usage, images and the answer carried into the run. CodexRunState is shared by the start of the
 * turn and its loop. Early ends go through two helpers that emit an event before they return the
 * result.
 */
#include "agent/runner/codex_route.h"

#include <utility>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_home.h"
#include "agent/codex/codex_wait.h"
#include "agent/codex_bridge/codex_chat_turn.h"
#include "agent/codex_bridge/codex_turn_loop.h"
#include "agent/codex_bridge/codex_turn_start.h"
#include "agent/records/log_target.h"
#include "agent/trace_builders.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {

namespace codex_route {

using namespace codex;

AgentRunResult failed(AgentRun& run, std::string message) {
  // The event takes a copy, so the message can then be moved into the result and both carry the
  // same text.
  run.emit(ErrorEvent{message});
  return std::unexpected(std::move(message));
}

AgentRunResult cancelled(AgentRun& run) {
  run.emit(StatusChangeEvent{SessionStatus::cancelled});
  return run.cancelled_outcome();
}

// The number of model calls is left out, because the route counts its own call before the turn
// starts. Credits stay absent until a turn reports some: 0.5 added to none gives 0.5, and a
// further 0.25 gives 0.75.
void add_usage(SessionUsage& run, const SessionUsage& turn) {
  run.input_tokens += turn.input_tokens;
  run.output_tokens += turn.output_tokens;
  run.cache_read_tokens += turn.cache_read_tokens;
  run.tool_duration_ms += turn.tool_duration_ms;
  run.tool_calls += turn.tool_calls;
  run.retries += turn.retries;
  if (turn.credits) run.credits = run.credits.value_or(0.0) + *turn.credits;
}

// The sign-in mode's home and an empty working folder of the run's own.
struct Prepared {
  CodexChildSpec launch;
  std::shared_ptr<IsolatedCodexHome> workspace;
};

Result<Prepared> prepare(const std::string& mode, const std::filesystem::path& config_dir,
                         const config::CodexNetworkSettings& network) {
  // The launch data comes first, so when it fails no working folder has been made.
  auto launch = prepare_codex_child_spec(mode, config_dir, network);
  if (!launch) return fail(launch.error());
  auto workspace = make_codex_workspace(config_dir, "agent-");
  if (!workspace) return fail(workspace.error());
  return Prepared{std::move(*launch), std::move(*workspace)};
}

CodexTurnRequest turn_request(const AgentRun& run, const std::filesystem::path& working_dir,
                              const std::filesystem::path& config_dir) {
  CodexTurnRequest turn{.mode = CodexAccessMode::read_only,
                        .working_dir = working_dir,
                        .model = codex_model_spec(run.config.model, run.config.codex_reasoning_effort),
                        .instructions = run.config.system_prompt,
                        .text = run.user_message_text,
                        .images = {},
                        .base_dir = config_dir};
  const auto& tier = run.config.codex_service_tier;
  // A blank tier counts as not set and leaves the model settings as they were.
  if (tier && !core::is_blank(*tier)) turn.model.service_tier = *tier;
  for (const ContextImage& image : run.config.images) turn.images.push_back({image.data, "image/jpeg", image.path});
  return turn;
}

}  // namespace codex_route

boost::asio::awaitable<AgentRunResult> run_local_codex_route(AgentRun& run, std::chrono::milliseconds probe_limit) {
  using namespace codex_route;
  run.emit(StatusChangeEvent{SessionStatus::thinking});
  // Counted before the cancel test, so a run cancelled right here already shows one call.
  ++run.usage.llm_calls;
  if (run.cancelled()) co_return cancelled(run);

  // A provider that requires the managed home overrides the configured sign-in mode; for other
  // providers the normalized setting decides.
  const CodexHomeMode mode = codex_home_mode_for_provider(run.config.provider) == CodexHomeMode::managed
                                 ? CodexHomeMode::managed
                                 : normalize_codex_auth_mode(run.config.codex_auth_mode);
  auto runtime = co_await ensure_codex_runtime(probe_limit);
  if (!runtime) co_return failed(run, runtime.error());

  const std::filesystem::path config_dir = run.tool_context->data_dir;
  // The closure owns copies of all it needs, so the work on the blocking pool does not touch the
  // run.
  auto make = [mode = std::string(codex_home_mode_name(mode)), config_dir, network = run.config.codex_network] {
    return prepare(mode, config_dir, network);
  };
  auto prepared = co_await core::runtime::spawn_blocking(std::move(make));
  // The reason from the preparation is replaced by the general launch message, whereas a missing
  // runtime is reported in its own words above.
  if (!prepared) co_return failed(run, std::string(kCodexLaunchFailed));
  // Declared before the child, so the folder goes after it.
  const std::shared_ptr<IsolatedCodexHome> workspace = std::move(prepared->workspace);
  // The preparation does not set the program, so it must be filled in before the launch data is
  // moved into the start.
  prepared->launch.program = runtime->path;
  auto session = co_await start_codex_app_server(std::move(prepared->launch));
  if (!session) co_return failed(run, std::string(kCodexLaunchFailed));

  CodexRunState state;
  state.events = run.host.events;
  state.profile = run.config.profile;
  state.run_id = run.run_id;
  state.tool_registry = run.tool_registry;
  state.tool_context = run.tool_context;
  state.turn_limit = kCodexVoiceRunLimit;
  const CodexTurnRequest turn = turn_request(run, workspace->folder(), config_dir);
  // Captures by reference, so session, state and turn must live until the wait below ends. The
  // closure is a named local for the same reason: a coroutine reads its captures from the closure
  // object, which as a temporary could be gone before the turn is done.
  auto serve = [&]() -> boost::asio::awaitable<Result<CodexTurnOutcome>> {
    auto ids = co_await start_codex_turn(*session, state, turn);
    if (!ids) co_return fail(ids.error());
    co_return co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, nullptr);
  };
  // Two layers come back: the outer one is empty when the cancel flag won, the inner one holds the
  // turn's outcome or its error.
  auto served = co_await core::runtime::until_set(*run.cancel_flag, serve());

  // Moved over before any return below, so a cancelled or failed run also keeps the records of the
  // tools it used.
  std::ranges::move(state.tool_executions, std::back_inserter(run.tool_executions));
  std::ranges::move(state.codex_events, std::back_inserter(run.codex_events));
  // Stands before the tests of the outcome so that cancelled, failed and successful turns alike
  // stop the child. A return placed above it would skip that.
  co_await kill_codex_app_server(*session);
  if (!served) co_return cancelled(run);
  if (!*served) {
    log::warn(kLogTarget, "[CodexRuntime] Local Codex turn failed");
    co_return failed(run, with_codex_notice(kCodexTurnFailed, state.retry_notice));
  }

  CodexTurnOutcome& outcome = **served;
  add_usage(run.usage, outcome.usage);
  // A path the run already lists is not added again, and new ones keep the order of the turn.
  for (auto& path : outcome.screenshot_paths) {
    if (std::ranges::find(run.image_paths, path) == run.image_paths.end()) run.image_paths.push_back(path);
  }
  // Needs the text while it is still there; it is moved into the answer further down.
  run.messages.push_back(json::Value{{"role", "assistant"}, {"content", outcome.text}});
  if (outcome.output_mode == RespondOutputMode::reply_bundle) {
    const std::uint64_t attachments = outcome.bundle ? outcome.bundle->attachments.size() : 0;
    // Text typed into the field already does not count: with a blank answer and a prefilled bundle
    // this is false, whatever the bundle's text.
    const bool text_ready = !core::is_blank(outcome.text) || (outcome.bundle && !outcome.bundle->text_prefilled &&
                                                              !core::is_blank(outcome.bundle->text));
    run.runtime_events.push_back(reply_bundle_validated_trace(std::nullopt, attachments, text_ready));
    // A bundle has yet to be delivered, so the run is not reported as completed here.
    run.emit(StatusChangeEvent{SessionStatus::tool_running});
  } else {
    run.emit(StatusChangeEvent{SessionStatus::completed});
  }
  AgentRunOutcome answer;
  // Copied after the turn's usage was added, so the answer carries the totals of the run.
  answer.usage = run.usage;
  answer.answer_text = std::move(outcome.text);
  answer.reply_bundle = std::move(outcome.bundle);
  answer.output_mode = outcome.output_mode;
  answer.generated_images = std::move(outcome.generated_images);
  co_return answer;
}

}  // namespace orvane::agent
