/*
 * Translates an agent run into a single request to the Codex bridge and folds the bridge's outcome
 * back into the run. The coroutine hands over two objects: a CodexRunState that shares the run's
 * tools and event sink and collects traces, and a CodexRoute that holds the prepare callback, the
 * turn and the cancel flag. After the one await it books traces, usage, pictures and the assistant
 * message in the run, and the returned answer takes its usage from there.
 */
#include "agent_runner/codex_route.h"

#include <utility>

#include "agent/codex/codex_home.h"
#include "codex_bridge/codex_chat_turn.h"
#include "codex_bridge/codex_route.h"
#include "codex_bridge/codex_turn_loop.h"
#include "agent/trace_builders.h"
#include "core/text.h"

namespace orvane::agent {

namespace codex_route {

using namespace codex;

// The event is built before message is moved into the returned error; the other way round it would
// carry a moved-from string.
AgentRunResult failed(AgentRun& run, std::string message) {
  run.emit(ErrorEvent{message});
  return std::unexpected(std::move(message));
}

AgentRunResult cancelled(AgentRun& run) {
  run.emit(StatusChangeEvent{SessionStatus::cancelled});
  return run.cancelled_outcome();
}

// llm_calls is left out because the route counts its one call itself before the turn starts.
void add_usage(SessionUsage& run, const SessionUsage& turn) {
  run.input_tokens += turn.input_tokens;
  run.output_tokens += turn.output_tokens;
  run.cache_read_tokens += turn.cache_read_tokens;
  run.tool_duration_ms += turn.tool_duration_ms;
  run.tool_calls += turn.tool_calls;
  run.retries += turn.retries;
  // Credits stay absent until a turn reports some: absent plus 0.5 gives 0.5, and a turn without
  // credits leaves the total as it was.
  if (turn.credits) run.credits = run.credits.value_or(0.0) + *turn.credits;
}

// The sign-in mode's home and an empty working folder of the run's own.
Result<CodexChildPreparation> prepare(const std::string& mode, const std::filesystem::path& config_dir,
                                      const config::CodexNetworkSettings& network) {
  // Both failures below give the same fixed text; the underlying error is dropped.
  auto launch = prepare_codex_child_spec(mode, config_dir, network);
  if (!launch) return fail(std::string(kCodexLaunchFailed));
  auto workspace = make_codex_workspace(config_dir, "agent-");
  if (!workspace) return fail(std::string(kCodexLaunchFailed));
  // The path is read out before the workspace handle is moved into the result, which from then on
  // owns the handle.
  std::filesystem::path folder = (*workspace)->folder();
  return CodexChildPreparation{std::move(*launch), std::move(folder), std::move(*workspace)};
}

// working_dir stays empty at this point: the run's folder is made by prepare, which has not been
// called yet.
CodexTurnRequest turn_request(const AgentRun& run, const std::filesystem::path& config_dir) {
  CodexTurnRequest turn{.mode = CodexAccessMode::read_only,
                        .working_dir = {},
                        .model = codex_model_spec(run.config.model, run.config.codex_reasoning_effort),
                        .instructions = run.config.system_prompt,
                        .text = run.user_message_text,
                        .images = {},
                        .base_dir = config_dir};
  const auto& tier = run.config.codex_service_tier;
  // A blank tier counts as unset and leaves the service tier that codex_model_spec produced.
  if (tier && !core::is_blank(*tier)) turn.model.service_tier = *tier;
  for (const ContextImage& image : run.config.images) turn.images.push_back({image.data, "image/jpeg", image.path});
  return turn;
}

}  // namespace codex_route

boost::asio::awaitable<AgentRunResult> run_local_codex_route(AgentRun& run, std::chrono::milliseconds probe_limit) {
  using namespace codex_route;
  run.emit(StatusChangeEvent{SessionStatus::thinking});
  // Counted ahead of the cancel check, so a run cancelled right here still shows one model call.
  ++run.usage.llm_calls;
  if (run.cancelled()) co_return cancelled(run);

  // A provider that maps to the managed home wins over the configured auth mode, which is
  // consulted only for the others.
  const CodexHomeMode mode = codex_home_mode_for_provider(run.config.provider) == CodexHomeMode::managed
                                 ? CodexHomeMode::managed
                                 : normalize_codex_auth_mode(run.config.codex_auth_mode);
  const std::filesystem::path config_dir = run.tool_context->data_dir;
  CodexRunState state;
  state.events = run.host.events;
  state.profile = run.config.profile;
  state.run_id = run.run_id;
  state.tool_registry = run.tool_registry;
  state.tool_context = run.tool_context;
  state.turn_limit = kCodexVoiceRunLimit;
  // The prepare callback owns copies of the mode name, the folder and the network settings, so it
  // holds no reference to the run.
  CodexRoute route{.prepare = [mode = std::string(codex_home_mode_name(mode)), config_dir,
                               network = run.config.codex_network] { return prepare(mode, config_dir, network); },
                   .turn = turn_request(run, config_dir),
                   .text_sink = nullptr,
                   .cancel = run.cancel_flag,
                   .probe_limit = probe_limit};
  auto served = co_await run_codex_route(std::move(route), state);

  // Moved before the outcome is examined, so the record of a cancelled or failed run keeps its
  // traces too.
  std::ranges::move(state.tool_executions, std::back_inserter(run.tool_executions));
  std::ranges::move(state.codex_events, std::back_inserter(run.codex_events));
  // The outcome has two layers: an empty outer value means cancelled, an inner error means failed.
  // The outer one must be tested first.
  if (!served) co_return cancelled(run);
  if (!*served) co_return failed(run, std::move(served->error()));

  CodexTurnOutcome& outcome = **served;
  add_usage(run.usage, outcome.usage);
  // A path already known is skipped: known [a] with screenshots [a, b] ends as [a, b].
  for (auto& path : outcome.screenshot_paths) {
    if (std::ranges::find(run.image_paths, path) == run.image_paths.end()) run.image_paths.push_back(path);
  }
  // The text is copied here because it is read again below and moved into the answer only at the
  // end.
  run.messages.push_back(json::Value{{"role", "assistant"}, {"content", outcome.text}});
  if (outcome.output_mode == RespondOutputMode::reply_bundle) {
    const std::uint64_t attachments = outcome.bundle ? outcome.bundle->attachments.size() : 0;
    // With a blank answer text, a bundle text "Hi" makes this true only if it was not prefilled.
    const bool text_ready = !core::is_blank(outcome.text) || (outcome.bundle && !outcome.bundle->text_prefilled &&
                                                              !core::is_blank(outcome.bundle->text));
    run.runtime_events.push_back(reply_bundle_validated_trace(std::nullopt, attachments, text_ready));
    run.emit(StatusChangeEvent{SessionStatus::tool_running});
  } else {
    run.emit(StatusChangeEvent{SessionStatus::completed});
  }
  AgentRunOutcome answer;
  answer.usage = run.usage;
  answer.answer_text = std::move(outcome.text);
  answer.reply_bundle = std::move(outcome.bundle);
  answer.output_mode = outcome.output_mode;
  answer.generated_images = std::move(outcome.generated_images);
  co_return answer;
}

}  // namespace orvane::agent
