/*
 * Ends a turn whose reply broke off: the partial text is stored first on the blocking pool, then
 * the failure is logged in redacted form, and last the classified error is shown.
 */
#include "chat/runner/reply_failure.h"

#include "chat/log_target.h"
#include "chat/turn_events.h"
#include "log/log.h"
#include "net/model_failure.h"
#include "net/error_redaction.h"

namespace orvane::chat {

boost::asio::awaitable<void> report_failed_reply(ChatTurn& turn, std::string failure, std::string partial_text,
                                                 std::string_view log_prefix) {
  const net::ModelFailure error = net::classify_model_failure(failure);
  // The job owns its strings and refers to nothing in the turn, so it can outlive an aborted task.
  // It is mutable so that the partial text can be moved out.
  auto store_partial = [store = &turn.services.store, dir = turn.config_dir, partial = std::move(partial_text),
                        provider = turn.selection.provider, model = turn.selection.model,
                        message = error.message](ChatTurnSession& state) mutable {
    persist_incomplete_assistant_output(*store, dir, state.session, std::move(partial), provider, model, message);
  };
  co_await on_turn_session(turn, std::move(store_partial));
  log::warn(kLogTarget, "{}{}", log_prefix, net::redact_provider_error(failure));
  emit_chat_error_event(turn.services.bus, error);
}

}  // namespace orvane::chat
