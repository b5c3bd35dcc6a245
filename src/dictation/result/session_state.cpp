#include "dictation/result/session_state.h"

#include "audio/capture/audio_thread.h"
#include "dictation/log_target.h"
#include "input/focus_info.h"
#include "log/log.h"
#include "platform/window_table.h"
#include "recording/session/capture_release.h"
#include "recording/session/record_finalization.h"
#include "recording/session_types.h"
#include "state/app_state.h"

namespace orvane::dictation {

bool is_dictation_session_idle(const recording::RecordingState* state) {
  return state == nullptr || (!state->recording() && !state->undo_window_open());
}

bool ends_processing(recording::RecordingState* state) {
  return state == nullptr || state->return_to_idle(recording::IdleReason::run_failed);
}

core::EventBus* main_window_events(DictationServices& services) {
  return services.ui.has_main_window() ? &services.events : nullptr;
}

void emit_to_overlay(DictationServices& services, std::string_view event_name, std::string_view text) {
  if (services.ui.has_overlay()) (void)core::emit_event_to_window(services.events, platform::kOverlayWindow, event_name, text);
}

void return_interface_to_idle(DictationServices& services) {
  (void)core::emit_event_str(services.events, "recording-status-changed", "idle");
  services.ui.move_overlay_offscreen();
}

void finish_processing_ui(DictationServices& services, history::VoiceInputLatencySink* latency) {
  recording::finish_processing_ui({services.recording.get(), services.events, services.ui, services.clock}, latency);
}

boost::asio::awaitable<void> restore_audio_after_recording(DictationServices& services, std::string label) {
  if (services.recording && services.audio_thread)
    co_await recording::restore_audio_after_recording(*services.recording, *services.audio_thread,
                                                      services.system_mute.get(), std::move(label));
}

void force_rebind_if_idle(audio::AudioThreadSlot* capture, std::string reason) {
  if (!capture) return;
  // Under the slot's lock: a copied-out handle could be the last one, and
  // dropping that waits for the thread.
  capture->with([&](std::optional<std::shared_ptr<audio::AudioThread>>& slot) {
    if (slot && *slot) (void)(*slot)->force_rebind_if_idle(std::move(reason));
  });
}

std::optional<std::string> take_pending_protected_record_id(recording::RecordingState* state) {
  if (!state) return std::nullopt;
  return state->take_pending_voice_input_record_id();
}

std::pair<std::optional<std::string>, std::optional<std::string>> current_asr_selection(const state::AppState* state) {
  if (!state) return {};
  auto name = state->config->with([](const config::AppConfig& config) { return recording::current_asr_model_name(config); });
  return {std::move(name.provider), std::move(name.model)};
}

std::optional<input::FocusInfo> recording_focus_info(const recording::RecordingState* state) {
  if (!state) return std::nullopt;
  return state->recording_focus();
}

std::optional<input::FocusInfo> saved_recording_focus_target(const recording::RecordingState* state) {
  if (!state) return std::nullopt;
  if (auto focus = recording_focus_info(state)) return focus;
  auto session = state->session();
  if (!session) return std::nullopt;
  return session->focus;
}

std::shared_ptr<core::runtime::AwaitableFlag> take_agent_cancel_flag(DictationState* state) {
  if (!state) return std::make_shared<core::runtime::AwaitableFlag>(false);
  state->agent_cancel_flag->store(false);
  return state->agent_cancel_flag;
}

bool can_reset_status_to_idle(const recording::RecordingState* state) {
  if (!state) return true;
  if (state->recording()) return false;
  return state->processing();
}

void clear_active_slot_if_matches(recording::RecordingState* state, DeliverySlot slot, std::string_view id) {
  if (!state) return;
  if (slot == DeliverySlot::pending_assistant_record) {
    state->forget_pending_assistant_record(id);
  } else {
    state->forget_pending_voice_input_record(id);
  }
}

}  // namespace orvane::dictation
