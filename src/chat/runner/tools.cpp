/*
 * Runs the tool calls of a model reply one at a time and turns what comes back into result blocks
 * for the model, events for the window and a fingerprint for the repeat guard. run_chat_tool_calls
 * drives the loop; a failed run passes through approve_and_rerun before timed_out, succeeded or
 * failed shapes the final outcome. store_results then saves the blocks, and the fingerprint goes
 * into turn.repeats, which the guard reads before a later call. A stop, a guard pause or a failed
 * save ends the loop early and with it the turn.
 */
#include "chat/runner/tools.h"

#include "agent/destructive_approval.h"
#include "agent_tools/tool_call_route.h"
#include "chat/approvals.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/loop_guard.h"
#include "chat/running_chat.h"
#include "chat/runner/finalize.h"
#include "chat/to_wire.h"
#include "chat/tool_titles.h"
#include "chat/turn_events.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::chat {

namespace chat_tools {

inline constexpr std::string_view kPlanTool = "plan";
// The 120s is written out here, while the log line and the short summary in timed_out take
// agent::kToolCallTimeLimit; a changed limit needs both.
inline constexpr std::string_view kTimedOutOutput = "[Tool timed out after 120s]";
// Replaces the output when a timeout is fingerprinted, so every timeout feeds the fingerprint the
// same text.
inline constexpr std::string_view kTimedOutFingerprint = "tool_timeout_120s";

// What one call left for the model, the window and the repeat guard.
struct CallResult {
  std::vector<ContentBlock> blocks;
  std::uint64_t outcome_fingerprint = 0;
};

// An outcome after the approval check: the result, or the turn was stopped.
using CheckedOutcome = std::optional<ChatToolOutcome>;

// A failed call that registered a destructive operation: asks the user and,
// once approved, runs the call again with the operation granted.
boost::asio::awaitable<CheckedOutcome> approve_and_rerun(ChatTurn& turn, const ToolUseBlock& call,
                                                         std::string failure) {
  // Holds turn by reference, which is sound because the approval is awaited before this coroutine
  // returns.
  agent::ApprovalAsk ask = [&turn](std::string call_id,
                                   agent::DestructiveOperation operation) -> boost::asio::awaitable<Result<bool>> {
    auto asking = request_chat_approval(turn.services.approvals, turn.services.bus, std::move(call_id),
                                        std::move(operation.tool), std::move(operation.arguments));
    // A stop ends the wait for the user's answer at once and arrives as an error text, which is
    // why the check after the grant compares texts.
    auto decision = co_await run_until_stopped(turn.cancel, std::move(asking));
    if (!decision) co_return fail(std::move(decision.error()));
    co_return *decision == ChatApprovalDecision::approved;
  };
  auto grant = co_await agent::approve_pending_operation(turn.tool_context->approval_store, call.id, call.name,
                                                         call.input, std::move(failure), std::move(ask));
  if (!grant) {
    // Only an ask that got no answer and failed with a cancellation text counts as a stop. Other
    // errors, a refusal included, become the call's failed outcome and the turn goes on.
    if (grant.error().unanswered && is_cancellation_error(grant.error().text, turn.cancel)) co_return std::nullopt;
    co_return ChatToolOutcome{std::unexpected(std::move(grant.error().text))};
  }
  // The second run's outcome is returned as it is: if it fails again, the user is not asked a
  // second time for this call.
  co_return co_await execute_chat_tool_with_timeout(turn, call.name, call.input);
}

CallResult timed_out(ChatTurn& turn, const ToolUseBlock& call) {
  log::warn(kLogTarget, "[Chat] tool {} exceeded {}s budget; synthesizing timeout result", call.name,
            agent::kToolCallTimeLimit.count());
  emit_chat_event(turn.services.bus, ToolResultEvent{call.id, false, std::string(kTimedOutOutput),
                                                     fmt::format("超时（{}s）", agent::kToolCallTimeLimit.count())});
  return {{tool_timeout_placeholder(call.id)}, tool_outcome_fingerprint(kOutcomeError, kTimedOutFingerprint, std::nullopt)};
}

CallResult failed(ChatTurn& turn, const ToolUseBlock& call, const std::string& failure) {
  emit_chat_event(turn.services.bus, ToolResultEvent{call.id, false, failure, tool_error_summary(failure)});
  return {{ToolResultBlock{call.id, failure, true}}, tool_outcome_fingerprint(kOutcomeError, failure, std::nullopt)};
}

CallResult succeeded(ChatTurn& turn, const ToolUseBlock& call, const agent::ToolResult& result, bool streamed) {
  // The plan tool gets this event in place of the activity line that run_chat_tool_calls sends for
  // other streamed calls.
  if (streamed && call.name == kPlanTool) plan_update_chat_event(turn.services.bus, result.data);
  // The window's short line is the preview, or the title when the preview is blank.
  const std::string& summary = core::is_blank(result.preview) ? result.title : result.preview;
  emit_chat_event(turn.services.bus, ToolResultEvent{call.id, true, result.output, summary});
  return {tool_output_content_blocks(call.id, result.output, result.data, std::nullopt),
          tool_outcome_fingerprint(kOutcomeResult, result.output, result.data)};
}

boost::asio::awaitable<Result<void>> store_results(ChatTurn& turn, std::vector<ContentBlock> blocks) {
  // The blocks are moved in and out again, hence mutable; the job can run only once. It receives
  // the session state as an argument instead of capturing it.
  auto job = [store = &turn.services.store, dir = turn.config_dir, blocks = std::move(blocks)](ChatTurnSession& state) mutable {
    return append_tool_results_and_persist(*store, state.session, dir, state.tool_results, std::move(blocks));
  };
  co_return co_await on_turn_session(turn, std::move(job));
}

// The repeat guard paused `paused` (and every call after it): skipped
// results stored, then the tool-free answer.
boost::asio::awaitable<Result<void>> pause_repeated_calls(ChatTurn& turn, const std::vector<ToolUseBlock>& calls,
                                                          std::size_t paused) {
  // Includes the paused call itself: with four calls and paused = 1, calls 1, 2 and 3 get skipped
  // results, so no stored tool call is left without one.
  const std::vector<ToolUseBlock> skipped(calls.begin() + static_cast<std::ptrdiff_t>(paused), calls.end());
  if (auto stored = co_await store_results(turn, repeat_guard_tool_result(turn.services.bus, skipped)); !stored) {
    co_return stored;
  }
  log::warn(kLogTarget, "[Chat] repeated unchanged tool call paused before attempt {}: {}", 3, calls[paused].name);
  co_return co_await finalize_chat_turn_without_tools(turn, calls[paused].name);
}

}  // namespace chat_tools

boost::asio::awaitable<std::optional<Result<void>>> run_chat_tool_calls(ChatTurn& turn,
                                                                        const std::vector<ToolUseBlock>& calls,
                                                                        bool streamed) {
  using namespace chat_tools;
  // Empty at the start of a reply; store_results then passes the same slot for each call, which
  // keeps their results in one message.
  turn.state->tool_results = ToolResultSlot{};
  for (std::size_t index = 0; index < calls.size(); ++index) {
    const ToolUseBlock& call = calls[index];
    if (streamed && call.name != kPlanTool) {
      emit_chat_event(turn.services.bus, ToolActivityEvent{call.id, call.name, chat_tool_call_title(call.name, call.input)});
    }
    // Checked before every call, so a stop during one call keeps the next from starting.
    if (turn.cancel.is_cancelled()) {
      co_await finish_cancelled_chat_turn(turn);
      co_return Result<void>{};
    }
    // Looks at the call before it runs, against outcomes recorded below under the same name and
    // input. A pause also gives up the rest of the batch.
    if (is_repeating_tool_call(turn.repeats, call.name, call.input)) {
      co_return co_await pause_repeated_calls(turn, calls, index);
    }

    CheckedOutcome outcome = co_await execute_chat_tool_with_timeout(turn, call.name, call.input);
    // The first run always fills the optional, so it can be read here unchecked; only
    // approve_and_rerun can empty it. The error is moved out before outcome is overwritten, and
    // run must not be used after that.
    if (auto* run = std::get_if<agent::ToolOutcome>(&*outcome); run && !*run) {
      outcome = co_await approve_and_rerun(turn, call, std::move(run->error()));
    }
    if (!outcome || std::holds_alternative<ToolCancelled>(*outcome)) {
      co_await finish_cancelled_chat_turn(turn);
      co_return Result<void>{};
    }
    CallResult result;
    if (std::holds_alternative<ToolTimedOut>(*outcome)) {
      result = timed_out(turn, call);
    } else if (auto& run = std::get<agent::ToolOutcome>(*outcome); run) {
      result = succeeded(turn, call, *run, streamed);
    } else {
      result = failed(turn, call, run.error());
    }
    // Saved before the next call starts; a failed save ends the turn with its error. Only the
    // blocks are moved out, so the fingerprint can still be read below.
    if (auto stored = co_await store_results(turn, std::move(result.blocks)); !stored) co_return stored;
    record_tool_call_outcome(turn.repeats, call.name, call.input, result.outcome_fingerprint);
  }
  co_return std::nullopt;
}

}  // namespace orvane::chat
