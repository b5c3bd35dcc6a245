/*
 * Runs a tool call under the turn's stop, and closes a turn that may call no more tools with one
 * last answer. finalize_chat_turn_without_tools repairs and compacts the session, sends a request
 * that declares no tools and carries a notice in its system message, and hands the resulting text
 * to a blocking job that finishes the reply. A failed or unusable answer does not fail the turn,
 * as a fixed text takes its place. A stop seen along the way leads to finish_cancelled_chat_turn
 * and a successful return.
 */
#include "chat/runner/finalize.h"

#include "agent/llm_client/llm_retry.h"
#include "agent_tools/tool_call_route.h"
#include "chat/context_window.h"
#include "chat/errors.h"
#include "chat/log_target.h"
#include "chat/running_chat.h"
#include "chat/runner/reply_usage.h"
#include "chat/runner/request.h"
#include "chat/streaming/terminal_status.h"
#include "chat/to_wire.h"
#include "core/runtime/task_waits.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::chat {

namespace finalize {

using orvane::json::Value;

// The answer to store, when the final request gave a usable one.
std::optional<std::pair<std::string, TokenUsage>> usable_answer(const ChatTurn& turn,
                                                                const std::optional<agent::ModelAnswer>& answer) {
  // Nothing is logged for a missing answer, since the caller has already logged the failed
  // request. Each check below logs its own reason, and no value makes the caller use a fixed
  // answer.
  if (!answer) return std::nullopt;
  // An answer with a terminal status is rejected even when it holds text, so an incomplete reply
  // is not stored as the final one.
  if (auto status = terminal_status_from_response(*answer)) {
    log::warn(kLogTarget, "[Chat] tool-free finalization was incomplete: {}", *status);
    return std::nullopt;
  }
  // The request declared no tools and nothing on this path would run a call, so an answer that
  // asks for one cannot end the turn.
  if (!agent::parse_tool_calls(*answer).empty()) {
    log::warn(kLogTarget, "[Chat] tool-free finalization unexpectedly returned tool calls");
    return std::nullopt;
  }
  std::optional<std::string> text = agent::extract_agent_response_text(*answer);
  if (!text || core::is_blank(*text)) {
    log::warn(kLogTarget, "[Chat] tool-free finalization returned empty text");
    return std::nullopt;
  }
  return std::pair{std::move(*text), chat_reply_usage(*answer, turn.selection.model, turn.elapsed_ms())};
}

// The messages of the final request: the context with the notice in its system message.
std::vector<Value> final_messages(std::vector<Value> context, const std::optional<std::string>& paused_tool) {
  // The context is this function's own value, so the notice reaches only this request and not the
  // session's stored messages.
  append_to_system_message(context, tool_free_finalization_notice(paused_tool));
  return context;
}

}  // namespace finalize

boost::asio::awaitable<ChatToolOutcome> execute_chat_tool_with_timeout(ChatTurn& turn, std::string name,
                                                                       orvane::json::Value arguments) {
  // Checked before the call is routed, so a turn that is already stopped does not start another
  // tool.
  if (turn.cancel.is_cancelled()) co_return ToolCancelled{};
  auto routed = agent::route_tool_call(turn.registry, std::move(name), std::move(arguments), turn.tool_context);
  // The result has two layers: an empty outer value means the turn was stopped, an empty inner one
  // that the call ran out of time, and a value in both is the tool's outcome.
  auto finished = co_await core::runtime::until_cancelled(turn.cancel, std::move(routed));
  if (!finished) co_return ToolCancelled{};
  if (!*finished) co_return ToolTimedOut{};
  co_return std::move(**finished);
}

boost::asio::awaitable<Result<void>> finalize_chat_turn_without_tools(ChatTurn& turn,
                                                                      std::optional<std::string> paused_tool) {
  using namespace finalize;
  if (turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  co_await repair_turn_session(turn);

  const ai::ProviderRequestSettings& selection = turn.selection;
  agent::CompactionSummariser summariser{selection.provider, selection.endpoint, selection.model, selection.api_key,
                                         selection.openrouter_route};
  // The whole session counts as context, because no message travels separately here: with 12
  // messages this passes 12, where the Codex route passes 11. Unlike that route, this one also
  // supplies a summariser with the turn's model settings.
  auto context = co_await compact_chat_context(turn.cancel, turn.session(), turn.session().messages.size(),
                                               turn.system_prompt, selection.model, selection.provider,
                                               std::move(summariser), chat_message_converter(turn.config_dir));
  if (!context) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  // Saved before the request goes out, so the new checkpoint is kept whatever becomes of the
  // answer.
  if (context->checkpoint_changed) {
    if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;
  }

  // chat_llm_request takes only a view of these messages, so the vector must live in this frame
  // until the request has ended.
  const std::vector<orvane::json::Value> messages = final_messages(std::move(context->context), paused_tool);
  auto sending = agent::send_llm_request_with_retry(std::nullopt, chat_llm_request(turn, messages), &turn.services.bus,
                                                    agent::AgentProfile::assistant_chat, std::nullopt);
  auto sent = co_await run_until_stopped(turn.cancel, std::move(sending));
  std::optional<agent::ModelAnswer> answer;
  if (sent) {
    answer = std::move(*sent);
  } else if (is_cancellation_error(sent.error(), turn.cancel)) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  } else {
    // Any failure other than a stop is only logged; `answer` stays empty and the fixed text is
    // used below.
    log::warn(kLogTarget, "[Chat] tool-free finalization failed: {}", net::redact_provider_error(sent.error()));
  }
  // Catches a stop that came in while the request was finishing, so no answer is stored after it.
  if (turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }

  // The fixed text depends on the cause: with `paused_tool` set it is kRepeatPausedAnswer,
  // otherwise kIterationLimitAnswer. It is counted as 0 input and 0 output tokens, but with the
  // real elapsed time.
  std::pair<std::string, TokenUsage> final_answer = usable_answer(turn, answer).value_or(std::pair{
      std::string(paused_tool ? kRepeatPausedAnswer : kIterationLimitAnswer),
      TokenUsage{.input = 0, .output = 0, .elapsed_ms = turn.elapsed_ms()}});
  // The job owns its strings and reaches the session through its argument. It does not refer to
  // the turn, so it can still finish if the turn's task is aborted.
  auto deliver = [bus = &turn.services.bus, store = &turn.services.store, dir = turn.config_dir,
                  provider = selection.provider, model = selection.model,
                  final_answer = std::move(final_answer)](ChatTurnSession& state) {
    return finish_tool_free_reply(*bus, *store, state.session, dir, provider, model, final_answer.first,
                                  final_answer.second);
  };
  co_return co_await on_turn_session(turn, std::move(deliver));
}

}  // namespace orvane::chat
