#include "app/total_recall/app_observer_host.h"

#include "app/startup/input_startup.h"
#include "dictation/dictation_state.h"
#include "dictation/result/session_state.h"
#include "input/mouse_triggers.h"
#include "recording/recording_state.h"
#include "state/app_state.h"

namespace orvane::app {

std::optional<total_recall::CaptureSettings> AppObserverHost::capture_settings() {
  const auto state = states_.state.get();
  if (!state) return std::nullopt;
  const config::AppConfig config = state::current_app_config(*state);
  total_recall::CaptureSettings settings;
  settings.observation_enabled = input::total_recall_observation_enabled(config);
  if (config.ai && config.ai->memory_learning) {
    const auto& learning = *config.ai->memory_learning;
    if (learning.enabled_apps) settings.enabled_apps = *learning.enabled_apps;
    if (learning.custom_apps) settings.custom_apps = *learning.custom_apps;
  }
  return settings;
}

std::optional<input::FocusInfo> AppObserverHost::foreground_focus() {
  const auto input = states_.input.get();
  if (!input) return std::nullopt;
  return input->desktop().foreground_window().capture();
}

std::optional<input::FocusInfo> AppObserverHost::last_hotkey_focus() {
  const auto input = states_.input.get();
  if (!input) return std::nullopt;
  return input->triggers().keyboard.get_last_focus_info();
}

std::optional<input::FocusInfo> AppObserverHost::saved_recording_focus() {
  const auto recording = states_.recording_state.get();
  return dictation::saved_recording_focus_target(recording.get());
}

bool AppObserverHost::recording_busy() {
  const auto recording = states_.recording_state.get();
  const auto dictation = states_.dictation_state.get();
  return (recording && (recording->recording() || recording->processing())) ||
         (dictation && dictation->injecting_text->load());
}

}  // namespace orvane::app
