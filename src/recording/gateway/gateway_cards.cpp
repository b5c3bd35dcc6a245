/*
 * Describes a card for each kind of refusal and hands it to one shared coroutine on the app's
 * runtime. That coroutine presents the card, logs a failure at the card's own level and, where the
 * card asks for it, moves the overlay away afterwards.
 */
#include "recording/gateway/gateway_cards.h"

#include <string>

#include "log/log.h"
#include "recording/log_target.h"

namespace orvane::recording {

namespace {

struct Card {
  std::string kind;
  std::optional<std::string> detail;
  // A view into text that must outlive the detached task; the string literals passed below do.
  std::string_view failure_line;  // one {} for the error text
  log::Level failure_level;
  bool parks_overlay;
};

// The card is taken by value so that it lives in the coroutine frame; the app is a reference and
// must outlive the task.
boost::asio::awaitable<void> present_card(RecordingApp& app, Card card) {
  std::string kind = card.kind;
  auto shown = co_await app.ui.present_notification(std::move(kind), std::move(card.detail));
  if (!shown) log::emit(card.failure_level, kLogTarget, fmt::runtime(card.failure_line), shown.error());
  // The recording state is read after the await, because a recording that began in the meantime
  // needs the overlay where it is.
  if (card.parks_overlay && !app.recording_state->recording() && app.ui.has_overlay()) app.ui.move_overlay_offscreen();
}

void launch(RecordingApp& app, Card card) { app.runtime.spawn(present_card(app, std::move(card))); }

}  // namespace

void show_device_error_notification(RecordingApp& app, bool park_overlay) {
  launch(app, {"device-error", std::nullopt, "[RecordingGateway] Failed to show device error notification: {}", log::Level::error,
               park_overlay});
}

void show_asr_error_notification(RecordingApp& app, std::string_view kind, std::optional<std::string> detail) {
  launch(app, {std::string(kind), std::move(detail), "[RecordingGateway] Failed to show ASR error notification: {}", log::Level::error, true});
}

void show_llm_not_configured_notification(RecordingApp& app) {
  launch(app, {"llm-not-configured", std::nullopt, "[RecordingGateway] Failed to show LLM notification: {}", log::Level::error,
               true});
}

void show_task_busy_card(RecordingApp& app) {
  launch(app, {"task-busy", std::nullopt, "[RecordingGateway] Failed to show task-busy card: {}", log::Level::warn, false});
}

}  // namespace orvane::recording
