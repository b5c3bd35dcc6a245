/*
 * Answers a chat turn with one run of the local Codex program in place of a model request sent by
 * the chat. run_codex_chat_route repairs and compacts the session, folds the earlier conversation
 * and the current message into one prompt, awaits the run, then appends the reply to the session,
 * saves it and reports it. The inner helpers build parts of the request and convert the usage that
 * comes back. A stopped or failed run returns success because its end has already been handled
 * here, so an error from the route means a failed save.
 */
#include "chat/runner/codex_route.h"

#include "chat/approvals.h"
#include "chat/context_window.h"
#include "chat/cost.h"
#include "chat/errors.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/running_chat.h"
#include "chat/runner/chat_turn.h"
#include "chat/session_store.h"
#include "chat/to_wire.h"
#include "chat/turn_events.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/model_failure.h"
#include "net/error_redaction.h"

namespace orvane::chat {

namespace codex_route {

namespace codex = agent::codex;

TokenUsage codex_usage(const ChatTurn& turn, const agent::SessionUsage& usage) {
  // A zero count becomes no value, so the stored usage and the cost estimate see cached tokens as
  // not reported.
  const std::optional<std::uint64_t> cache_read =
      usage.cache_read_tokens ? std::optional(usage.cache_read_tokens) : std::nullopt;
  // The cost is estimated without a cache-write count, as this route passes none. The elapsed time
  // is read at this call, so it covers the whole turn up to the reply.
  return TokenUsage{.input = usage.input_tokens,
                    .output = usage.output_tokens,
                    .cache_read = cache_read,
                    .cost = estimate_llm_cost(turn.selection.provider, turn.selection.model, usage.input_tokens,
                                              usage.output_tokens, cache_read, std::nullopt),
                    .credits = usage.credits,
                    .elapsed_ms = turn.elapsed_ms()};
}

// The chat's approval panel for a destructive operation Codex asks for.
codex::CodexApprovalRequester chat_approval_panel(ChatTurn& turn) {
  // The captured pointers lead to the services themselves, not into the turn, so they hold for as
  // long as the services do. The lambda is a coroutine whose captures live in the closure object,
  // so the requester must stay alive until its answer has come.
  return [approvals = &turn.services.approvals, bus = &turn.services.bus](
             std::string tool_call_id, agent::DestructiveOperation operation) -> boost::asio::awaitable<Result<bool>> {
    auto decision = co_await request_chat_approval(*approvals, *bus, std::move(tool_call_id), std::move(operation.tool),
                                                   std::move(operation.arguments));
    // A failed request stays an error and is not turned into a refusal; every decision other than
    // approved gives false.
    if (!decision) co_return fail(std::move(decision.error()));
    co_return *decision == ChatApprovalDecision::approved;
  };
}

// The turn as text: the earlier conversation and this message, then the line naming its images.
std::string codex_prompt_text(const std::vector<orvane::json::Value>& earlier, const std::string& text,
                              const std::vector<Attachment>& attachments) {
  std::string prompt = build_chat_history_prompt(earlier, text);
  const std::string attachment_line = describe_chat_attachments(attachments);
  // The separator goes in only together with a line, so the prompt never ends in a bare blank
  // line.
  if (!attachment_line.empty()) prompt += "\n\n" + attachment_line;
  return prompt;
}

}  // namespace codex_route

boost::asio::awaitable<Result<void>> run_codex_chat_route(ChatTurn& turn, CodexChatTurnRunner run_codex,
                                                          std::string text, std::vector<Attachment> attachments) {
  using namespace codex_route;
  // Repair runs before the count below is taken, because it can change the message list. With 5
  // messages after it, the first 4 are the earlier conversation; an empty session gives 0 instead
  // of wrapping below zero.
  co_await repair_turn_session(turn);
  // The earlier conversation only: this turn's message travels as the prompt's current text.
  const std::size_t earlier = turn.session().messages.empty() ? 0 : turn.session().messages.size() - 1;
  agent::CompactionSummariser no_summary_request;  // the route has no model service of its own
  auto context = co_await compact_chat_context(turn.cancel, turn.session(), earlier, turn.system_prompt,
                                               turn.selection.model, turn.selection.provider,
                                               std::move(no_summary_request), chat_message_converter(turn.config_dir));
  // A missing context is treated as a stop. The token is tested as well, since a stop can arrive
  // just as compaction finishes with a usable context.
  if (!context || turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  // The changed checkpoint is written before Codex starts, so a run that then fails or is stopped
  // does not lose it. If this save fails, Codex is not started at all.
  if (context->checkpoint_changed) {
    if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;
  }

  std::vector<std::string> images;
  for (const Attachment& attachment : attachments) images.push_back(attachment.data_base64);
  std::vector<agent::ToolExecutionTrace> tool_executions;  // the turn's records, kept for its length
  // The request holds plain pointers to this vector and the one above, so both have to stay in
  // this frame while the run is awaited.
  std::vector<agent::LocalCodexTraceEvent> codex_events;
  auto sink = std::make_shared<std::function<void(std::string)>>(
      [bus = &turn.services.bus](std::string so_far) { emit_assistant_text_delta(*bus, so_far); });
  codex::CodexChatTurnRequest request{
      .system_prompt = turn.system_prompt,
      .prompt_text = codex_prompt_text(context->context, text, attachments),
      .images_base64 = std::move(images),
      .model_spec = turn.selection.model,
      .reasoning_effort = turn.selection.reasoning_effort,
      .home_mode = codex::normalize_codex_auth_mode(turn.selection.codex_home_mode),
      .config_dir = turn.config_dir,
      .network = turn.selection.codex_network,
      .tool_registry = turn.registry,
      .tool_context = turn.tool_context,
      .events = &turn.services.bus,
      .run_id = codex::new_codex_chat_run_id(),
      .text_sink = std::move(sink),
      .request_approval = chat_approval_panel(turn),
      .tool_executions = &tool_executions,
      .codex_events = &codex_events};
  if (!run_codex) run_codex = codex::run_codex_chat_turn;
  // Codex shows its text through a plain callback, which cannot wait: the user's message is on disk first.
  if (auto saved = co_await user_message_saved(turn); !saved) co_return saved;
  auto running = run_codex(std::move(request));
  auto reply = co_await run_until_stopped(turn.cancel, std::move(running));
  // A stop wins over a finished reply: even a complete answer is dropped once the token is
  // cancelled, and the turn ends as cancelled.
  if ((!reply && is_cancellation_error(reply.error(), turn.cancel)) || turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  // No assistant message is stored for a failed run. The log gets the redacted text and the chat
  // gets the classified failure.
  if (!reply) {
    log::warn(kLogTarget, "[Chat] Local Codex turn failed: {}", net::redact_provider_error(reply.error()));
    emit_chat_error_event(turn.services.bus, net::classify_model_failure(reply.error()));
    co_return Result<void>{};
  }

  // The final text is sent whole even if the sink has already shown it, so the chat ends on
  // exactly the text that is stored.
  if (!reply->text.empty()) emit_chat_event(turn.services.bus, AssistantDeltaEvent{reply->text});
  // Computed once, so the stored message and the done event carry the same figures, elapsed time
  // included.
  const TokenUsage usage = codex_usage(turn, reply->usage);
  ChatMessage message{core::uuid_v4(), ChatRole::assistant, {TextBlock{reply->text}}, turn.selection.provider,
                      turn.selection.model, unix_ms(turn.services.store.clock()), usage, std::nullopt};
  // The id is copied here because the message is moved into the session on the next line and the
  // done event still needs it.
  const std::string message_id = message.id;
  turn.session().messages.push_back(std::move(message));
  turn.session().updated_at = unix_ms(turn.services.store.clock());
  // Saving comes before the done event: if it fails, the caller gets the error and the chat is not
  // told that the reply is complete.
  if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;
  emit_chat_event(turn.services.bus, DoneEvent{message_id, usage});
  co_return Result<void>{};
}

}  // namespace orvane::chat
