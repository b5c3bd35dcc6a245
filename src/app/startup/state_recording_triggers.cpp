#include "app/startup/state_recording_triggers.h"

#include "app/log_target.h"
#include "app/total_recall/total_recall_system.h"
#include "core/runtime/awaitable_flag.h"
#include "input/mouse_triggers.h"
#include "log/log.h"
#include "platform/window_table.h"
#include "recording/gateway/start_gateway.h"

namespace orvane::app {

StateRecordingTriggers::StateRecordingTriggers(SharedStates states, core::EventBus& events,
                                               std::optional<RecordingDoor> recording,
                                               std::shared_ptr<TotalRecallSystem> total_recall)
    : states_(std::move(states)),
      events_(events),
      recording_(std::move(recording)),
      total_recall_(std::move(total_recall)) {}

bool StateRecordingTriggers::request_start_recording(input::RecordingMode mode,
                                                     input::RecordingRequestSource source) {
  if (!recording_) {
    log::warn(kLogTarget, "[RecordingGateway] Start request from {} refused: recording is not part of this build",
              input::request_source_name(source));
    return false;
  }
  auto pass = recording_->door.enter();
  return pass && recording::request_start_recording(recording_->app, mode, source);
}

bool StateRecordingTriggers::request_stop_recording(input::RecordingRequestSource source) {
  if (!recording_) {
    log::warn(kLogTarget, "[RecordingGateway] Stop request from {} refused: recording is not part of this build",
              input::request_source_name(source));
    return false;
  }
  auto pass = recording_->door.enter();
  return pass && recording::request_stop_recording(recording_->app, source);
}

bool StateRecordingTriggers::handle_esc_cancel() {
  if (!recording_) return false;
  auto pass = recording_->door.enter();
  return pass && recording::handle_esc_cancel(recording_->app);
}

bool StateRecordingTriggers::is_recording() const { return states_.recording->recording(); }

input::RecordingMode StateRecordingTriggers::recording_mode() const { return states_.recording->recording_mode(); }

std::string StateRecordingTriggers::last_trigger_source() const { return states_.recording->last_trigger_source(); }

void StateRecordingTriggers::set_last_trigger_source(std::string_view source) {
  states_.recording->set_last_trigger_source(std::string(source));
}

bool StateRecordingTriggers::is_injecting_keys() const { return states_.dictation->injecting_text->load(); }

bool StateRecordingTriggers::voice_agent_active() const { return states_.dictation->agent_running->load(); }

bool StateRecordingTriggers::claim_agent_cancel() { return !states_.dictation->agent_cancel_flag->exchange(true); }

Result<void> StateRecordingTriggers::emit_agent_cancel_requested() {
  return core::emit_event_unit(events_, "agent-cancel-requested");
}

bool StateRecordingTriggers::decline_waiting_card() {
  // One press reaches both the hook and the poll, 10 ms apart; a second press
  // on the same card (its page missed the first) asks again.
  constexpr auto kSamePress = std::chrono::milliseconds(400);
  const std::string approval_id = states_.dictation->waiting_card->get();
  if (approval_id.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  const bool asked = declined_card_.with([&](DeclinedCard& last) {
    if (last.approval_id == approval_id && now - last.at < kSamePress) return true;
    last = DeclinedCard{approval_id, now};
    return false;
  });
  if (asked) return true;
  log::info(kLogTarget, "[Agent] ESC declines the waiting approval card");
  if (auto emitted = core::emit_event_to_window(events_, platform::kNotificationWindow, "agent-approval-escape",
                                                approval_id);
      !emitted) {
    log::warn(kLogTarget, "[Agent] Failed to emit agent-approval-escape: {}", emitted.error());
  }
  return true;
}

config::HotkeyConfig StateRecordingTriggers::hotkey_config() const {
  return states_.app->config->with([](const config::AppConfig& config) { return config.hotkeys; });
}

bool StateRecordingTriggers::total_recall_observation_enabled() const {
  return states_.app->config->with(
      [](const config::AppConfig& config) { return input::total_recall_observation_enabled(config); });
}

void StateRecordingTriggers::push_recent_input_key(std::uint8_t code) {
  if (total_recall_) total_recall_->push_recent_input_key(code);
}

void StateRecordingTriggers::spawn_send_detection() {
  if (total_recall_) total_recall_->spawn_send_detection();
}

}  // namespace orvane::app
