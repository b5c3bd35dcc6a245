/*
 * Supplies the steps that the shared turn loop runs for an agent: a cancel check, a model request,
 * the handling of its reply and the ending at the iteration limit. A request first compacts the
 * conversation if that is due, then checks the token ceiling and calls the model. The reply is
 * either a text answer or a set of tool calls, and an empty Step sends the run into another
 * iteration. The conversation, usage and traces live in the borrowed AgentRun, while the retry,
 * nudge and compaction marks live in the loop's own turn state.
 */
#include "agent_runner/agent_loop.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "agent/compaction.h"
#include "agent/context_window.h"
#include "agent/llm_client/llm_retry.h"
#include "agent/messages.h"
#include "agent_records/log_target.h"
#include "agent/run_trace.h"
#include "agent_runner/tool_batch.h"
#include "agent/steering_tools.h"
#include "agent/trace_builders.h"
#include "agent/turn_loop.h"
#include "agent/wire/answer_readers.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {

namespace agent_loop {

using json::Value;
using core::runtime::until_set;
using Step = std::optional<AgentRunResult>;  // none: the run goes on with the next iteration

constexpr std::string_view kEmptyResponseNudge =
    "You returned an empty response. Please use your tools to complete the task, or call respond() with your answer.";

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  // Divides instead of multiplying to find an overflow before it happens; the test for zero keeps
  // that division valid. A product that is too large becomes the maximum instead of wrapping to a
  // small number.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// Whether the conversation's estimate has reached `percent` of the model's window.
bool reaches_window_share(std::span<const Value> messages, std::string_view model, std::uint64_t percent) {
  // Cross-multiplies so that no rounding shifts the limit. For a window of 200,000 and 92 percent,
  // 184,000 tokens give 18,400,000 on both sides and count as reached, while 183,999 do not.
  return saturating_product(estimate_message_tokens(messages), 100) >=
         saturating_product(context_window_for_model(model), percent);
}

std::chrono::steady_clock::time_point monotonic_now() {
  return core::runtime::Runtime::require_current("run_agent_loop").clock().now_monotonic();
}

Value assistant_turn_message(const std::optional<std::string>& text, std::span<const ToolCall> calls) {
  Value message{{"role", "assistant"}, {"tool_calls", replay_tool_calls_json(calls)}};
  // With no text the "content" key is left out altogether, not set to an empty string.
  if (text) message["content"] = *text;
  return message;
}

// The agent run's policy of the shared turn loop.
class Loop {
 public:
  using Ended = AgentRunResult;
  static constexpr std::uint32_t max_iterations = kMaxAgentIterations;

  explicit Loop(AgentRun& run) : run_(run) {}

  boost::asio::awaitable<AgentRunResult> iteration_limit() {
    log::warn(kLogTarget, "[Agent] Max iterations ({}) reached", kMaxAgentIterations);
    // The iteration is passed explicitly, so this entry does not depend on what turn_.iteration
    // holds when the loop gives up.
    record("max_iterations_reached", std::nullopt,
           Value{{"max_iterations", kMaxAgentIterations}, {"message_count", run_.messages.size()}}, kMaxAgentIterations);
    co_return failed(std::string(kMaxIterationsMessage));
  }

  bool cancelled() const { return run_.cancelled(); }

  boost::asio::awaitable<AgentRunResult> cancelled_before(std::uint32_t iteration) {
    // request() has not run for this iteration, so without this the log and trace would carry the
    // previous number.
    turn_.iteration = iteration;
    log::info(kLogTarget, "[Agent] Cancelled by user at iteration {}", turn_.iteration);
    co_return cancelled("cancelled_before_iteration");
  }

  boost::asio::awaitable<TurnRequest<ModelAnswer, AgentRunResult>> request(std::uint32_t iteration) {
    turn_.iteration = iteration;
    // Compaction comes before the ceiling check so that a conversation it has shortened enough can
    // still go on.
    if (turn_.compaction_due) co_await compaction_step();
    if (reaches_window_share(run_.messages, run_.config.model, kHardTokenStopPercent)) co_return Requested{hard_stop()};

    log::info(kLogTarget, "[Agent] Iteration {}/{}", turn_.iteration, kMaxAgentIterations);
    record("iteration_start", std::nullopt,
           Value{{"max_iterations", kMaxAgentIterations}, {"message_count", run_.messages.size()}});
    run_.emit(IterationStartEvent{turn_.iteration, kMaxAgentIterations});
    run_.emit(StatusChangeEvent{SessionStatus::thinking});
    const auto started = monotonic_now();

    auto answer = co_await call_model("agent_loop");
    // The answer has two layers: an empty outer value means the call was abandoned on cancel, and
    // an error inside means the request itself failed. Only the second kind can be a context
    // overflow.
    if (answer && !*answer && !run_.cancelled() && is_context_overflow_error(answer->error())) {
      log::warn(kLogTarget, "[Agent] Context window exceeded, forcing compaction");
      record("context_overflow_retry", answer->error(), Value{{"message_count_before_compaction", run_.messages.size()}});
      // The result is not looked at: the request is repeated even if nothing was compacted. There
      // is no loop around this, so an iteration gets one such retry.
      co_await until_set(*run_.cancel_flag, compact_messages(run_.messages, run_.config.model, summariser()));
      answer = co_await call_model("agent_loop_context_retry");
      // A second overflow also ends the run here. If the user cancelled meanwhile, control falls
      // through to the cancel case below.
      if (answer && !*answer && !run_.cancelled()) co_return failed_request(std::move(answer->error()));
    }
    // An error that arrives while the cancel flag is set is treated as the cancel, so the user is
    // not shown a request failure.
    if (!answer || (!*answer && run_.cancelled())) {
      const std::string reason = answer ? answer->error() : std::string("request abandoned on cancel");
      log::info(kLogTarget, "[Agent] Cancelled while waiting for LLM, error: {}", reason);
      record("cancelled_during_llm_wait", reason);
      co_return Requested{NextIteration{}};  // the head ends the run
    }
    if (!*answer) co_return failed_request(std::move(answer->error()));

    // Counted before the cancel check, so the tokens of an answer that is then dropped still
    // appear in the cancelled run's usage.
    account_usage(**answer);
    if (run_.cancelled()) co_return Requested{cancelled_after_response()};
    // The time runs from before the first call, so it includes a forced compaction and the retry,
    // but not the regular compaction step.
    run_.emit(ThinkingCompleteEvent{static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(monotonic_now() - started).count())});
    co_return Requested{std::move(**answer)};
  }

  boost::asio::awaitable<Step> take_reply(std::uint32_t /*iteration*/, ModelAnswer answer) {
    std::vector<ToolCall> calls = parse_tool_calls(answer);
    std::optional<std::string> text = extract_agent_response_text(answer);
    // Tool calls take precedence: text that comes with them is kept in the assistant message and
    // is not delivered as the answer.
    if (calls.empty()) co_return text_answer(std::move(text));
    co_return co_await tool_turn(std::move(calls), std::move(text));
  }

 private:
  using Requested = TurnRequest<ModelAnswer, AgentRunResult>;

  // A model request that failed: the run ends with its error text.
  static Requested failed_request(std::string error) { return Requested{AgentRunResult(std::unexpected(std::move(error)))}; }

  void record(std::string_view event, std::optional<std::string_view> message = std::nullopt,
              const std::optional<Value>& metadata = std::nullopt, std::optional<std::uint32_t> iteration = std::nullopt) {
    push_runtime_trace_event(run_.runtime_events, event, iteration.value_or(turn_.iteration), message, metadata);
  }

  CompactionSummariser summariser() const {
    const AgentRunConfig& config = run_.config;
    return {config.provider, config.base_url, config.model, config.api_key, config.openrouter_route};
  }

  // A cancel ends the run with a value, not an error: the outcome holds the usage so far and no
  // answer, and no ErrorEvent is sent.
  AgentRunResult cancelled(std::string_view trace_event) {
    record(trace_event);
    run_.emit(StatusChangeEvent{SessionStatus::cancelled});
    return run_.cancelled_outcome();
  }

  AgentRunResult cancelled_after_response() {
    log::info(kLogTarget, "[Agent] Cancelled by user after LLM response");
    return cancelled("cancelled_after_llm_response");
  }

  AgentRunResult failed(std::string message) {
    run_.emit(StatusChangeEvent{SessionStatus::error});
    // The event is sent from the message before the return moves it away.
    run_.emit(ErrorEvent{message});
    return std::unexpected(std::move(message));
  }

  AgentRunResult hard_stop() {
    log::warn(kLogTarget, "[Agent] Token budget exceeded ({}% ceiling) at iteration {} — stopping", kHardTokenStopPercent,
              turn_.iteration);
    record("hard_token_limit_exceeded", std::nullopt,
           Value{{"hard_token_stop_percent", kHardTokenStopPercent}, {"message_count", run_.messages.size()}});
    return failed(std::string(kHardTokenStopMessage));
  }

  AgentRunOutcome outcome(std::string text, RespondOutputMode mode, std::optional<ReplyBundle> bundle = std::nullopt) {
    // Starts from the cancelled outcome to pick up the usage and the first image path, then
    // overwrites the mode and adds the answer.
    AgentRunOutcome ended = run_.cancelled_outcome();
    ended.answer_text = std::move(text);
    ended.output_mode = mode;
    ended.reply_bundle = std::move(bundle);
    return ended;
  }

  void completed(std::string message) {
    run_.emit(StatusChangeEvent{SessionStatus::completed});
    run_.emit(CompletedEvent{std::move(message)});
  }

  boost::asio::awaitable<void> compaction_step() {
    if (run_.diag_logging) {
      log::info(kLogTarget, "[Diag] iter={} messages.len={} image_blocks={} completed_turns={}", turn_.iteration,
                run_.messages.size(), count_image_blocks(run_.messages), count_completed_turns(run_.messages));
    }
    // Runs outside the cancellable call, so images are stripped even if the compaction after it is
    // abandoned or changes nothing.
    strip_processed_images(run_.messages);
    // Abandoned on cancel like the model call that follows; the list is then as it was.
    auto compacted = co_await until_set(*run_.cancel_flag, compact_messages(run_.messages, run_.config.model, summariser()));
    if (compacted && *compacted) {
      record("compaction_completed", std::nullopt, Value{{"message_count", run_.messages.size()}});
      run_.emit(StatusChangeEvent{SessionStatus::compacting});
    }
    // Cleared whatever the result was; a later step has to set it again before the next
    // compaction.
    turn_.compaction_due = false;
  }

  // None when the call was abandoned because the run was cancelled.
  boost::asio::awaitable<std::optional<Result<ModelAnswer>>> call_model(std::string phase) {
    const AgentRunConfig& config = run_.config;
    LlmRequest request{.messages = run_.messages,
                       .tool_definitions = run_.tool_definitions,
                       .base_url = config.base_url,
                       .model = config.model,
                       .provider = config.provider,
                       .api_key = config.api_key,
                       .service_tier = config.service_tier,
                       .openrouter_route = config.openrouter_route};
    LlmTraceContext trace{.phase = std::move(phase), .iteration = turn_.iteration, .llm_call_traces = &run_.llm_call_traces};
    co_return co_await until_set(*run_.cancel_flag,
                                 send_llm_request_with_retry(std::move(trace), std::move(request), run_.host.events,
                                                             config.profile, run_.run_id));
  }

  void account_usage(const ModelAnswer& answer) {
    SessionUsage& usage = run_.usage;
    ++usage.llm_calls;
    const auto [input, output] = extract_agent_usage_tokens(answer);
    usage.input_tokens += input;
    usage.output_tokens += output;
    usage.cache_read_tokens += usage_cache_read_tokens(answer);
    // Credits stay absent until an answer reports some, which keeps "not reported" apart from
    // zero. Answers with none, 0.5 and 0.25 leave the total absent, then 0.5, then 0.75.
    if (auto credits = usage_credits(answer)) usage.credits = usage.credits.value_or(0.0) + *credits;
  }

  Step text_answer(std::optional<std::string> answer) {
    std::string text = std::move(answer).value_or(std::string());
    // With a limit of 2, the blank answers that find the count at 0 and 1 are nudged; at 2 a blank
    // text goes on to the final handling below.
    if (core::is_blank(text) && turn_.empty_response_retries < kMaxEmptyResponseRetries) {
      const std::uint64_t retry = ++turn_.empty_response_retries;
      log::warn(kLogTarget, "[Agent] Empty response from LLM, retrying with nudge ({}/{})", retry,
                kMaxEmptyResponseRetries);
      record("empty_response_retry", std::nullopt, Value{{"retry", retry}, {"max_retries", kMaxEmptyResponseRetries}});
      // The empty answer is put into the conversation first, so that the nudge follows an
      // assistant message and not another user or tool message.
      assistant_text_message(run_.messages, "");
      run_.messages.push_back(Value{{"role", "user"}, {"content", kEmptyResponseNudge}});
      return std::nullopt;
    }
    assistant_text_message(run_.messages, text);
    // Checked before the direct delivery, so that a closing remark after a visible action isn't
    // pasted at the cursor. The outcome then carries the label of the filled fields, or an empty
    // text, in mode notify.
    if (should_end_silently(turn_.visible_actions, text)) {
      std::string label = respond_filled_fields_label(turn_.visible_actions).value_or(std::string());
      log::info(kLogTarget, "[Agent] Silent terminal completion after successful visible action");
      record("final_delivery", "silent_terminal_after_visible_action",
             Value{{"output_mode", "notify"}, {"text_chars", core::count_chars(label)}});
      completed(label);
      return outcome(std::move(label), RespondOutputMode::notify);
    }
    const std::size_t chars = core::count_chars(text);
    log::info(kLogTarget, "[Agent] Direct text response: {} chars after {} iterations", chars, turn_.iteration);
    record("final_delivery", "direct_text_response", Value{{"output_mode", "paste_at_cursor"}, {"text_chars", chars}});
    completed(fmt::format("{} chars", chars));
    return outcome(std::move(text), RespondOutputMode::paste_at_cursor);
  }

  boost::asio::awaitable<Step> tool_turn(std::vector<ToolCall> calls, std::optional<std::string> text) {
    // Has to come before the batch, since tool results must follow the assistant message that made
    // the calls, and before the loop below, which moves the calls out.
    run_.messages.push_back(assistant_turn_message(text, calls));
    std::vector<ToolCall> ordinary, plans, responds;
    for (ToolCall& call : calls) {
      // A turn with respond, plan and one other call leaves one in each group, and order is kept
      // within a group. Respond calls are held back until the batch is done, so the answer is
      // judged with this turn's visible actions known.
      auto& group = call.name == "plan" ? plans : call.name == "respond" ? responds : ordinary;
      group.push_back(std::move(call));
    }
    if (!co_await run_tool_batch(run_, turn_, std::move(ordinary), std::move(plans))) co_return cancelled_after_response();
    // Checked ahead of the respond calls: a run found to be looping fails even if the same turn
    // also brought an answer.
    if (auto runaway = detect_runaway_loop(turn_.tool_call_history)) {
      log::warn(kLogTarget, "[Agent] {}", *runaway);
      record("runaway_loop_detected", *runaway);
      co_return failed(std::move(*runaway));
    }
    if (responds.empty()) {
      finish_nudge();
      run_.emit(UsageUpdateEvent{run_.usage});
      co_return std::nullopt;
    }
    co_return co_await respond(responds.front());  // later respond calls of the turn are ignored
  }

  void finish_nudge() {
    // The mark ends further attempts, so the run gets at most one finish nudge.
    if (turn_.finish_nudge_injected) return;
    std::string_view reason;
    // First true at iteration 36, where 4 remain; at 35 the difference is 5 and the token share
    // decides. The subtraction is unsigned and needs an iteration no higher than the maximum.
    if (kMaxAgentIterations - turn_.iteration < 5) {
      reason = kFinishNudgeIterations;
    } else if (reaches_window_share(run_.messages, run_.config.model, kFinishNudgeTokenPercent)) {
      reason = kFinishNudgeTokens;
    } else {
      return;
    }
    // The mark is set only if the message call reports success; otherwise the next tool turn tries
    // again.
    if (finish_nudge_message(run_.messages, reason)) {
      log::info(kLogTarget, "[Agent] Finish nudge injected (reason={})", reason);
      turn_.finish_nudge_injected = true;
    }
  }

  boost::asio::awaitable<Step> respond(const ToolCall& call) {
    auto delivery = co_await interpret_respond_call(call.arguments, turn_.visible_actions, run_.tool_context);
    // A rejected respond call does not end the run. It is traced and counted as a failed tool
    // call, and the error goes back as that call's tool result so the model can correct it in the
    // next iteration.
    if (!delivery) {
      run_.tool_executions.push_back(tool_error_execution_trace(turn_.iteration, call, delivery.error()));
      ++run_.usage.tool_calls;
      run_.emit(ToolErrorEvent{call.id, delivery.error()});
      run_.messages.push_back(tool_result_message(call, Value("Error: " + delivery.error())));
      turn_.compaction_due = true;
      co_return std::nullopt;
    }
    // An answer accepted after the user cancelled is never delivered.
    if (run_.cancelled()) co_return cancelled_after_response();
    // Counted here because the text is moved into the outcome at the end.
    const std::size_t chars = core::count_chars(delivery->text);
    run_.tool_executions.push_back(respond_execution_trace(turn_.iteration, call, delivery->mode, delivery->text));
    log::info(kLogTarget, "[Agent] respond(mode={}): {} chars after {} iterations",
              respond_output_mode_log_name(delivery->mode), chars, turn_.iteration);
    // A reply bundle is only reported as validated: the status goes to tool_running, and neither
    // the completed events nor a "final_delivery" entry are produced in this branch.
    if (delivery->mode == RespondOutputMode::reply_bundle) {
      run_.emit(StatusChangeEvent{SessionStatus::tool_running});
      const std::size_t attachments = delivery->bundle ? delivery->bundle->attachments.size() : 0;
      const bool text_ready =
          !core::is_blank(delivery->text) || (delivery->bundle && delivery->bundle->text_prefilled);
      run_.runtime_events.push_back(reply_bundle_validated_trace(turn_.iteration, attachments, text_ready));
    } else {
      completed(fmt::format("{} chars", chars));
      record("final_delivery", "respond_tool",
             Value{{"output_mode", respond_output_mode_value(delivery->mode)}, {"text_chars", chars}, {"attachment_count", 0}});
    }
    co_return outcome(std::move(delivery->text), delivery->mode, std::move(delivery->bundle));
  }

  // Borrowed: the run must stay alive until the awaited loop has ended.
  AgentRun& run_;
  AgentTurnState turn_;
};

}  // namespace agent_loop

boost::asio::awaitable<AgentRunResult> run_agent_loop(AgentRun& run) {
  // Kept in this coroutine's frame, so the loop and its turn state survive each suspension of the
  // await below.
  agent_loop::Loop loop(run);
  co_return co_await run_turn_loop(loop);
}

}  // namespace orvane::agent
