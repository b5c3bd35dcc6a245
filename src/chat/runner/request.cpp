/*
 * Sends one model request of a chat turn and turns its outcome into a reply, a reported failure or
 * a cancelled end. request_chat_reply streams first; each snapshot passes through
 * on_stream_snapshot, which updates the shared StreamProgress and returns what is new to show.
 * That progress then decides whether an ordinary request may replace a failed stream. An empty
 * optional tells the caller that the turn's end has been handled here and must not be reported
 * again.
 */
#include "chat/runner/request.h"

#include <atomic>
#include <chrono>

#include "agent/llm_client/llm_retry.h"
#include "agent_records/events.h"
#include "ai/providers/provider_registry.h"
#include "chat/cache_control.h"
#include "chat/errors.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/running_chat.h"
#include "chat/streaming/chat_stream.h"
#include "chat/streaming/terminal_status.h"
#include "chat/runner/reply_failure.h"
#include "core/text.h"
#include "log/log.h"
#include "net/model_failure.h"
#include "net/error_redaction.h"

namespace orvane::chat {

namespace chat_request {

agent::LlmRequest llm_request(const ChatTurn& turn, const std::vector<orvane::json::Value>& messages) {
  agent::LlmRequest request = chat_llm_request(turn, messages);
  // Tools are added on top of the shared base request, which the tool-free finalization uses as it
  // is.
  request.tool_definitions = turn.request_tools;
  return request;
}

// Failures arrive as plain text, so a terminal status is told from other errors by its prefix
// alone.
bool is_terminal_status_failure(std::string_view failure) {
  return failure.size() >= 20 && failure.starts_with(kTerminalStatusPrefix);
}

// The status line's word that the model call has not answered yet: which of
// its requests waits, and how long until that wait ends.
void tell_unanswered(core::EventBus& bus, agent::UnansweredRequest request, std::chrono::milliseconds wait_left) {
  // The wait is sent as an unsigned number of milliseconds, so `wait_left` must not be negative; a
  // value of -1 would turn into a huge count.
  const agent::StatusChangeEvent status{
      .status = agent::SessionStatus::thinking,
      .unanswered = agent::UnansweredNotice{request, static_cast<std::uint64_t>(wait_left.count())}};
  agent::emit_agent_event_for_run(bus, status, agent::AgentProfile::assistant_chat, std::nullopt);
}

// The ordinary request with retries, when streaming gave nothing to show.
boost::asio::awaitable<Result<agent::ModelAnswer>> fallback_answer(ChatTurn& turn,
                                                                 const std::vector<orvane::json::Value>& messages) {
  // Carries the same messages and tool declarations as the streamed request, so either route can
  // give the reply.
  auto sending = agent::send_llm_request_with_retry(std::nullopt, llm_request(turn, messages), &turn.services.bus,
                                                    agent::AgentProfile::assistant_chat, std::nullopt);
  co_return co_await run_until_stopped(turn.cancel, std::move(sending));
}

}  // namespace chat_request

// The request refers to `messages` without copying them, so the caller keeps them alive until it
// has been sent and answered.
agent::LlmRequest chat_llm_request(const ChatTurn& turn, std::span<const orvane::json::Value> messages) {
  const ai::ProviderRequestSettings& selection = turn.selection;
  return agent::LlmRequest{.messages = messages,
                           .base_url = selection.endpoint,
                           .model = selection.model,
                           .provider = selection.provider,
                           .api_key = selection.api_key,
                           .service_tier = selection.service_tier,
                           .openrouter_route = selection.openrouter_route,
                           .assistant_chat = true,
                           .finish_body = [provider = selection.provider,
                                           session_id = turn.state->session.session_id](orvane::json::Value& body) {
                             // The callback has its own copies of the provider and session id, so
                             // it does not need the turn when the body is completed.
                             apply_prompt_caching(provider, session_id, body);
                           }};
}

ChatDeltaFlush on_stream_snapshot(StreamProgress& progress, const StreamSnapshot& snapshot) {
  // Reasoning or a tool call counts as visible output too, even without text, and the flag is
  // never cleared here. From then on request_chat_reply no longer falls back to a plain request.
  if (!snapshot.text.empty() || !snapshot.reasoning.empty() || snapshot.has_tool_calls) {
    progress.visible_output_started = true;
  }
  ChatDeltaFlush flush;
  // Snapshots hold the whole text so far, and so does the flush: "Hel" followed by "Hello" sends
  // "Hello", not "lo", and a second "Hello" sends nothing.
  if (snapshot.text != progress.last_text) {
    progress.last_text.assign(snapshot.text);
    // Text that becomes empty resets `last_text` but sends nothing and leaves the partial slot
    // alone, so the last text shown can still be stored after a failure.
    if (!snapshot.text.empty()) {
      progress.text_streamed = true;
      (void)progress.partial.with([&](std::optional<std::string>& text) { text = progress.last_text; });
      flush.text = progress.last_text;
    }
  }
  const std::uint64_t reasoning_chars = core::count_chars(snapshot.reasoning);
  // Only growth is reported, and the guard keeps the unsigned subtraction from wrapping. Counts of
  // 10, 25, 5 and 12 give 10, 15, 0 and 7, because the last count follows a drop as well.
  flush.reasoning_chars = reasoning_chars > progress.last_reasoning_chars ? reasoning_chars - progress.last_reasoning_chars : 0;
  progress.last_reasoning_chars = reasoning_chars;
  return flush;
}

boost::asio::awaitable<Result<std::optional<ChatReply>>> request_chat_reply(
    ChatTurn& turn, std::vector<orvane::json::Value> messages) {
  using namespace chat_request;
  StreamProgress progress;
  // The observer refers to `progress` and `turn` directly, so both must outlive the stream call.
  // It waits for the user's message save before showing a snapshot, and returning that error stops
  // the read.
  StreamObserver observer = [&progress, &turn](const StreamSnapshot& snapshot) -> boost::asio::awaitable<Result<void>> {
    auto saved = co_await user_message_saved(turn);
    if (!saved) {
      // Marks the failure as one of the save and not of the stream, so that no fallback request is
      // sent for it.
      progress.user_message_unsaved = true;
      co_return saved;
    }
    flush_chat_deltas(turn.services.bus, on_stream_snapshot(progress, snapshot));
    co_return Result<void>{};
  };
  std::atomic<bool> told_unanswered = false;  // set beside the stream's wait, read once it has ended
  StreamSilenceObserver on_silence = [&told_unanswered, &turn](std::chrono::milliseconds wait_left) {
    told_unanswered = true;
    tell_unanswered(turn.services.bus, agent::UnansweredRequest::streaming, wait_left);
  };
  auto answer =
      co_await stream_chat_turn(llm_request(turn, messages), turn.cancel, std::move(observer), std::move(on_silence));
  // A second request is made only if the stream failed with nothing visible, the save did not
  // fail, the turn was not stopped and the model gave no terminal status. After visible output, a
  // new answer would compete with the one already on screen.
  const bool falls_back = !answer && !progress.visible_output_started && !progress.user_message_unsaved &&
                          !is_cancellation_error(answer.error(), turn.cancel) &&
                          !is_terminal_status_failure(answer.error());
  if (falls_back) {
    log::debug(kLogTarget, "[Chat] streaming unavailable before first delta, falling back: {}",
               net::redact_provider_error(answer.error()));
    // A line that said the service is silent says what follows; a quick fallback says nothing.
    if (told_unanswered) {
      // Seconds convert to milliseconds in the call, so a limit of 60 is announced as 60000.
      const std::chrono::seconds call_limit{ai::wire_provider(turn.selection.provider).model_call_timeout_secs};
      tell_unanswered(turn.services.bus, agent::UnansweredRequest::plain, call_limit);
    }
    // Replaces the stream's error, so the checks below judge the fallback's result, while
    // `falls_back` still records which route was taken.
    answer = co_await fallback_answer(turn, messages);
  }
  // A failed save of the user's message ends the turn with its error, and nothing of the answer is shown.
  if (auto saved = co_await user_message_saved(turn); !saved) co_return fail(std::move(saved.error()));
  if (answer) co_return ChatReply{std::move(*answer), !falls_back};

  const std::string& failure = answer.error();
  // Tested first, because a stop during the fallback also leaves `falls_back` true and must end
  // the turn as cancelled, not as an error.
  if (is_cancellation_error(failure, turn.cancel)) {
    co_await finish_cancelled_chat_turn(turn);
  } else if (falls_back) {
    // Nothing was shown before the fallback, so there is no partial text to store and the error
    // event is enough.
    log::warn(kLogTarget, "[Chat] LLM call failed: {}", net::redact_provider_error(failure));
    emit_chat_error_event(turn.services.bus, net::classify_model_failure(failure));
  } else if (is_terminal_status_failure(failure)) {
    co_await report_failed_reply(turn, failure, partial_output_text(progress.partial),
                                 "[Chat] model returned a non-success terminal status: ");
  } else {
    // What remains is a stream that broke off after visible output. If only reasoning or a tool
    // call had arrived, no text was ever put in the partial slot.
    co_await report_failed_reply(turn, failure, partial_output_text(progress.partial),
                                 "[Chat] streaming failed after visible output: ");
  }
  co_return std::optional<ChatReply>{};
}

}  // namespace orvane::chat
