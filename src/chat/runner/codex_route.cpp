#include "chat/runner/codex_route.h"

#include "chat/context_window.h"
#include "chat/cost.h"
#include "chat/errors.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/running_chat.h"
#include "chat/runner/chat_turn.h"
#include "chat/session_store.h"
#include "chat/to_wire.h"
#include "core/uuid.h"
#include "log/log.h"

namespace orvane::chat {

namespace codex_route {

inline constexpr std::string_view kNoCodexBridge = "Local Codex is not available in this build";

TokenUsage codex_usage(const ChatTurn& turn, const CodexChatReply& reply) {
  const std::optional<std::uint64_t> cache_read =
      reply.cached_input_tokens ? std::optional(reply.cached_input_tokens) : std::nullopt;
  return TokenUsage{.input = reply.input_tokens,
                    .output = reply.output_tokens,
                    .cache_read = cache_read,
                    .cost = estimate_llm_cost(turn.selection.provider, turn.selection.model, reply.input_tokens,
                                              reply.output_tokens, cache_read, std::nullopt),
                    .credits = reply.credits,
                    .elapsed_ms = turn.elapsed_ms()};
}

}  // namespace codex_route

boost::asio::awaitable<Result<void>> run_codex_chat_route(ChatTurn& turn, const CodexChatTurnRunner& run_codex,
                                                          std::string text, std::vector<Attachment> attachments) {
  using namespace codex_route;
  auto repair = [dir = turn.config_dir](ChatTurnSession& state) { repair_transcript_for_request(state.session.messages, dir); };
  co_await on_turn_session(turn, std::move(repair));
  // The earlier conversation only: this turn's message travels as the prompt's current text.
  const std::size_t earlier = turn.session().messages.empty() ? 0 : turn.session().messages.size() - 1;
  auto convert = [dir = turn.config_dir](const ChatMessage& message, std::string_view provider) {
    return chat_message_to_wire(message, provider, dir);
  };
  agent::CompactionSummariser no_summary_request;  // the route has no model service of its own
  auto context = co_await compact_chat_context(turn.cancel, turn.session(), earlier, turn.system_prompt,
                                               turn.selection.model, turn.selection.provider,
                                               std::move(no_summary_request), std::move(convert));
  if (!context || turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  if (context->checkpoint_changed) {
    if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;
  }

  CodexChatTurnInput input{.run_id = "chat_" + core::uuid_v4(),
                           .home_mode = turn.selection.codex_home_mode,
                           .selection = turn.selection,
                           .system_prompt = turn.system_prompt,
                           .history_prompt = build_chat_history_prompt(context->context, text),
                           .attachments = std::move(attachments),
                           .registry = turn.registry,
                           .tool_context = turn.tool_context,
                           .text_sink = [bus = &turn.services.bus](const std::string& so_far) {
                             emit_assistant_text_delta(*bus, so_far);
                           }};
  Result<CodexChatReply> reply = fail(std::string(kNoCodexBridge));
  if (run_codex) {
    auto running = run_codex(std::move(input));
    reply = co_await run_until_stopped(turn.cancel, std::move(running));
  }
  if ((!reply && is_cancellation_error(reply.error(), turn.cancel)) || turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  if (!reply) {
    log::warn(kLogTarget, "[Chat] Local Codex turn failed: {}", reply.error());
    emit_chat_error_event(turn.services.bus, classify_chat_error(reply.error()));
    co_return Result<void>{};
  }

  if (!reply->text.empty()) emit_chat_event(turn.services.bus, AssistantDeltaEvent{reply->text});
  const TokenUsage usage = codex_usage(turn, *reply);
  ChatMessage message{core::uuid_v4(), ChatRole::assistant, {TextBlock{reply->text}}, turn.selection.provider,
                      turn.selection.model, unix_ms(turn.services.store.clock()), usage, std::nullopt};
  const std::string message_id = message.id;
  turn.session().messages.push_back(std::move(message));
  turn.session().updated_at = unix_ms(turn.services.store.clock());
  if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;
  emit_chat_event(turn.services.bus, DoneEvent{message_id, usage});
  co_return Result<void>{};
}

}  // namespace orvane::chat
