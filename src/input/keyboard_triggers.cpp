// The keyboard triggers' smaller operations: keyboard starts, the cancel
// reset, capture mode, ESC routing, the long-press timers and the last focus.
#include "input/keyboard_triggers.h"

#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {

using config::HotkeyPressAction;

KeyboardTriggers::KeyboardTriggers(InputServices services) : services_(services) {}

HookState KeyboardTriggers::snapshot() {
  std::lock_guard lock(mutex_);
  return state_;
}

void KeyboardTriggers::post_requests(std::shared_ptr<RecordingTriggers> app, std::optional<RecordingMode> start,
                                     bool stop, RecordingRequestSource source) {
  if (!start && !stop) return;
  services_.work->post(callbacks_guard_.guard([this, app = std::move(app), start, stop, source] {
    if (start) start_recording_from_keyboard(app, *start, source);
    if (stop) app->request_stop_recording(source);
  }));
}

bool KeyboardTriggers::start_recording_from_keyboard(const std::shared_ptr<RecordingTriggers>& app,
                                                     RecordingMode mode, RecordingRequestSource source) {
  if (mode == RecordingMode::press_hold) app->set_last_trigger_source(trigger_source::kKeyboardPressHold);
  const bool accepted = app->request_start_recording(mode, source);
  if (!accepted) reset_after_refused_start();
  return accepted;
}

void KeyboardTriggers::release_held_hotkey() {
  std::shared_ptr<RecordingTriggers> app;
  {
    std::lock_guard lock(mutex_);
    if (!state_.app_handle || !state_.press_hold_started()) return;
    log::info(kLogTarget, "[Keyboard] Hotkeys paused while a hotkey holds the recording → Stopping PressHold");
    state_.end_recording_and_press();
    app = state_.app_handle;
  }
  post_requests(std::move(app), std::nullopt, true, RecordingRequestSource::Hook);
}

void KeyboardTriggers::reset_after_refused_start() {
  std::lock_guard lock(mutex_);
  log::warn(kLogTarget, "[Keyboard] Recording start failed, resetting keyboard state");
  state_.recording_active = false;
  state_.combo_consumed = false;
  state_.long_press_fired = false;
  state_.active_mode = RecordingMode::none;
  state_.toggle_started_at.reset();
  state_.press_started_at.reset();
}

void KeyboardTriggers::reset_hook_state_on_cancel() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    log::warn(kLogTarget, "[Keyboard] Failed to lock HOOK_STATE during cancel - state may be inconsistent");
    return;
  }
  HookState& s = state_;
  s.recording_active = false;
  s.combo_consumed = false;
  s.long_press_fired = false;
  s.active_mode = RecordingMode::none;
  s.pressed_keys.clear();
  s.passed_keys.clear();
  s.combo_started_at.reset();
  s.press_started_at.reset();
  s.toggle_started_at.reset();
  s.trigger_focus.reset();
  ++s.timer_generation;
  log::info(kLogTarget, "[Keyboard] HOOK_STATE reset on cancel - all fields cleared");
}

Result<void> KeyboardTriggers::hotkey_capture_mode_start() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return fail("Failed to lock HOOK_STATE");
  state_.capture_mode = true;
  fast_.capture_mode_flag.store(true);
  log::info(kLogTarget, "[Keyboard] Hotkey recording mode started");
  return {};
}

Result<void> KeyboardTriggers::hotkey_capture_mode_stop() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return fail("Failed to lock HOOK_STATE");
  state_.capture_mode = false;
  fast_.capture_mode_flag.store(false);
  log::info(kLogTarget, "[Keyboard] Hotkey recording mode stopped");
  return {};
}

bool KeyboardTriggers::handle_global_esc(RecordingTriggers& app, std::string_view reason) {
  if (app.is_injecting_keys()) {
    log::debug(kLogTarget, "[Keyboard-Windows] ESC ignored during programmatic key injection ({})", reason);
    return false;
  }
  // While the voice run's card waits, the Escape is the card's: it declines
  // that card, and the run goes on (a recording started meanwhile is still
  // the Escape's to cancel).
  if (!app.is_recording() && app.decline_waiting_card()) return true;
  if (app.handle_esc_cancel()) return true;
  // An Escape that stops an agent run still reaches the focused application.
  cancel_agent_by_esc(app);
  return false;
}

bool KeyboardTriggers::cancel_agent_by_esc(RecordingTriggers& app) {
  if (!app.voice_agent_active() || app.is_injecting_keys()) return false;
  if (!app.claim_agent_cancel()) return false;
  log::info(kLogTarget, "[Agent] Cancel triggered by ESC (global hotkey)");
  if (auto emitted = app.emit_agent_cancel_requested(); !emitted)
    log::warn(kLogTarget, "[Agent] Failed to emit agent-cancel-requested: {}", emitted.error());
  return true;
}

bool KeyboardTriggers::all_down(std::span<const HotkeyKey> keys) {
  for (HotkeyKey key : keys)
    if (!services_.key_state->is_down(config::virtual_key_code(key))) return false;
  return true;
}

bool KeyboardTriggers::all_down_now(std::span<const HotkeyKey> keys) {
  for (HotkeyKey key : keys)
    if (!services_.key_state->is_down_now(config::virtual_key_code(key))) return false;
  return true;
}

void KeyboardTriggers::fire_long_press_timer(LongPressTimerKind kind, const LongPressTimerRequest& request) {
  std::unique_lock lock(mutex_);
  HookState& s = state_;
  static constexpr std::string_view kStale[] = {
      "[Unified-Hotkey] Stale timer (gen {} vs current {}), skipping",
      "[Custom-Hotkey] Stale timer (gen {} vs current {}), skipping",
      "[Keyboard-Poll] Stale timer (gen {} vs current {}), skipping",
  };
  if (s.timer_generation != request.generation) {
    log::debug(kLogTarget, fmt::runtime(kStale[static_cast<std::size_t>(kind)]), request.generation,
               s.timer_generation);
    return;
  }

  bool held = false;
  if (kind == LongPressTimerKind::poll) {
    const std::uint32_t fast_vk = fast_.vk.load();
    if (request.keys.size() == 1 && fast_.enabled.load() &&
        config::virtual_key_code(request.keys[0]) == fast_vk) {
      held = fast_.down.load() || services_.key_state->is_down(fast_vk);
    } else {
      held = all_down(request.keys);
    }
  } else {
    const bool currently_pressed =
        request.keys.empty() || (!s.pressed_keys.empty() && s.pressed_keys.holds_all(request.keys));
    const bool async_pressed = all_down(request.keys);
    held = currently_pressed || async_pressed;
    if (kind == LongPressTimerKind::unified) {
      log::debug(kLogTarget, "[Unified-Hotkey] 300ms timer: currently_pressed={}, async_pressed={}, final={}",
                 currently_pressed, async_pressed, held);
    } else {
      log::debug(kLogTarget, "[Custom-Hotkey] 300ms timer fired: currently_pressed={}, async_pressed={}, final={}",
                 currently_pressed, async_pressed, held);
    }
  }

  // Our threads may not have read the release yet: the desktop itself says
  // whether the keys are still down.
  if (held) held = all_down_now(request.keys);
  const bool old_enough = s.press_started_at && now() - *s.press_started_at >= std::chrono::milliseconds(300);
  if (s.long_press_fired || !s.press_started_at || !held || !old_enough || request.app->is_recording()) return;
  if (kind != LongPressTimerKind::custom && request.action == HotkeyPressAction::None) return;

  std::string_view source;
  if (kind == LongPressTimerKind::custom) {
    source = trigger_source::kKeyboardFreemodePressHold;
  } else {
    source = request.action == HotkeyPressAction::VoiceAssistant ? trigger_source::kKeyboardPressHoldAssistant
                                                                   : trigger_source::kKeyboardPressHold;
  }
  request.app->set_last_trigger_source(source);
  switch (kind) {
    case LongPressTimerKind::unified:
      log::info(kLogTarget, "[Unified-Hotkey] Long press detected, trigger_source={}", source);
      break;
    case LongPressTimerKind::custom:
      log::info(kLogTarget, "[Custom-Hotkey] Freemode dual-mode: long press detected, starting PressHold (AI chat)");
      break;
    case LongPressTimerKind::poll:
      log::info(kLogTarget, "[Keyboard-Poll] Long press detected, trigger_source={}", source);
      break;
  }
  const auto from = kind == LongPressTimerKind::poll ? RecordingRequestSource::Poll : RecordingRequestSource::Hook;
  // Counted as started now, so that a release read before the gateway has
  // run the start still stops it; a refused start undoes this.
  s.recording_active = true;
  s.active_mode = RecordingMode::press_hold;
  s.long_press_fired = true;
  lock.unlock();
  services_.work->post(callbacks_guard_.guard([this, app = request.app, from] {
    if (!app->request_start_recording(RecordingMode::press_hold, from)) reset_after_refused_start();
  }));
}

void KeyboardTriggers::set_focus_info(std::optional<FocusInfo> focus) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    log::warn(kLogTarget, "[FocusInfo] Failed to get lock to set focus info");
    return;
  }
  state_.trigger_focus = std::move(focus);
}

std::optional<FocusInfo> KeyboardTriggers::get_last_focus_info() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    log::warn(kLogTarget, "[FocusInfo] Failed to get lock to retrieve focus info");
    return std::nullopt;
  }
  return state_.trigger_focus;
}

}  // namespace orvane::input
