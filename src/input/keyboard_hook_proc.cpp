// The keyboard hook procedure: chord tracking, the unified and legacy hotkey
// decisions, swallowing and event pairing. Decisions are taken under the
// mutex and carried out after it is released.
#include <fmt/format.h>

#include "input/keyboard_triggers.h"
#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {

using config::HotkeyPressAction;

struct KeyboardTriggers::Decision {
  bool swallow = false;
  std::string_view menu_mask_reason;  // sent through send_key_event after the mutex
  std::optional<RecordingMode> start;
  bool stop = false;
  std::shared_ptr<RecordingTriggers> app;  // copied when a handle was present
  KeyTime when;  // of the event being decided
  // Remembered at KeyDown for the recent-input notification.
  bool had_modifier = false;
  bool hotkey_member = false;
};

namespace {

bool is_key_message(KeyAction action) { return action == KeyAction::down || action == KeyAction::up; }

std::string_view toggle_source(HotkeyPressAction action) {
  return action == HotkeyPressAction::VoiceAssistant ? trigger_source::kKeyboardToggleAssistant
                                                     : trigger_source::kKeyboardToggle;
}

}  // namespace

bool KeyboardTriggers::keyboard_hook_proc(const KeyEvent& event) {
  // Our own synthetic keys (the menu mask, pasted text) never reach the logic.
  if (event.own) return false;
  if (event.vk < 8 || event.vk > 222) return false;
  const std::optional<HotkeyKey> key = key_from_virtual_key(event.vk, event.extended);
  if (!key) return false;

  // Fast Alt path: the owned key is decided without the mutex.
  const std::uint32_t fast_vk = fast_.vk.load();
  if (fast_.enabled.load() && fast_vk != 0 && fast_vk == config::virtual_key_code(*key)) {
    if (event.action == KeyAction::down && !fast_.capture_mode_flag.load()) {
      if (fast_.down.load()) return true;  // auto-repeat of an owned press
      if (event.already_down) return false;  // held before the path took ownership
      bool expected = false;
      if (!fast_.down.compare_exchange_strong(expected, true)) return true;
      fast_.push({true, now(), event.desktop_time_ms});
      return true;
    }
    if (event.action == KeyAction::up) {
      if (fast_.down.exchange(false)) {
        fast_.push({false, now(), event.desktop_time_ms});
        return true;
      }
      if (!fast_.capture_mode_flag.load()) fast_.unowned_keyups.fetch_add(1);
    }
  }

  const KeyTime when{now(), event.desktop_time_ms};  // before any wait for the lock
  std::unique_lock lock(mutex_, std::defer_lock);
  if (event.may_wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    fast_.hook_lock_misses.fetch_add(1);
    return false;
  }
  if (!is_key_message(event.action)) return false;

  Decision decision;
  decision.when = when;
  if (event.action == KeyAction::down) {
    if (*key == HotkeyKey::Escape && !state_.capture_mode) {
      auto app = state_.app_handle;
      lock.unlock();
      if (!app) return false;
      return handle_global_esc(*app, "hook");
    }
    key_down(*key, decision);
  } else {
    key_up(*key, decision);
  }
  lock.unlock();
  carry_out(event, decision);
  return decision.swallow;
}

void KeyboardTriggers::key_down(HotkeyKey key, Decision& decision) {
  HookState& s = state_;
  const bool hotkey_member =
      contains_key(s.recording_keys, key) || contains_key(s.freemode_keys, key) || contains_key(s.unified_keys, key);
  const bool single_alt_unified = s.unified_block_keys && s.unified_keys.size() == 1 && s.unified_keys[0] == key &&
                                  is_alt_key(key) && !s.capture_mode;
  if (s.app_handle) {
    decision.app = s.app_handle;
    decision.had_modifier = s.pressed_keys.holds_modifier();
    decision.hotkey_member = hotkey_member;
  }

  const Instant at = decision.when.seen;
  if (!s.pressed_keys.empty() && s.combo_started_at && whole_ms(*s.combo_started_at, at) > s.combo_timeout_ms &&
      !s.combo_consumed) {
    log::debug(kLogTarget, "[Custom-Hotkey] Combo timeout, resetting");
    s.pressed_keys.clear();
    s.combo_started_at = at;
    s.combo_consumed = false;
    s.press_started_at.reset();
    if (s.active_mode != RecordingMode::press_hold) s.long_press_fired = false;
  }
  if (s.pressed_keys.empty()) {
    s.combo_started_at = at;
    if (s.recording_active && s.combo_consumed && !s.toggle_stop_too_soon(decision.when))
      s.combo_consumed = false;
  }

  s.pressed_keys.insert(key);
  log::debug(kLogTarget, "[Custom-Hotkey] KeyDown: modifier={}, hotkey_member={}, pressed_count={}", is_modifier(key),
             hotkey_member, s.pressed_keys.size());

  if (!s.unified_keys.empty()) {
    unified_key_down(key, single_alt_unified, decision);
  } else {
    legacy_key_down(key, decision);
  }

  if (hotkey_member && !decision.swallow) {
    s.passed_keys.insert(key);
    log::debug(kLogTarget, "[EventPairing] KeyDown passed: modifier={}, hotkey_member={}, passed_count={}",
               is_modifier(key), hotkey_member, s.passed_keys.size());
  }
}

// The log lines of a hotkey's second press, which stops its toggle recording.
struct KeyboardTriggers::ToggleStopLines {
  std::string_view too_soon;
  std::string_view stopping;
  std::string_view masked;
};

void KeyboardTriggers::stop_toggle(std::span<const HotkeyKey> keys, Decision& decision, const ToggleStopLines& lines) {
  HookState& s = state_;
  if (s.toggle_stop_too_soon(decision.when)) {
    log::debug(kLogTarget, "{}", lines.too_soon);
    s.combo_consumed = true;
    return;
  }
  log::info(kLogTarget, "{}", lines.stopping);
  if (contains_alt_or_win(keys)) {
    press_menu_mask_now();
    log::info(kLogTarget, "{}", lines.masked);
  }
  s.end_recording();
  s.combo_consumed = true;
  decision.stop = true;
}

void KeyboardTriggers::unified_key_down(HotkeyKey key, bool single_alt_unified, Decision& decision) {
  HookState& s = state_;
  const bool all_present = s.pressed_keys.holds_all(s.unified_keys);
  const bool exact = s.unified_keys.size() == s.pressed_keys.size();
  log::debug(kLogTarget, "[Unified-Hotkey] Check: unified_hotkey={}, all_present={}, exact={}, combo_handled={}",
             format_key_list(s.unified_keys), all_present, exact, s.combo_consumed);
  const bool matched = all_present && (exact || single_alt_unified);

  if (matched && !s.combo_consumed && s.app_handle) {
    const bool recording = s.app_handle->is_recording();
    const RecordingMode mode = s.app_handle->recording_mode();
    const Instant at = decision.when.seen;
    if (recording && mode == RecordingMode::toggle) {
      stop_toggle(s.unified_keys, decision,
                  {"[Unified-Hotkey] Toggle stop ignored: too soon after start",
                   "[Unified-Hotkey] Key pressed again → Stopping Toggle",
                   "[Unified-Hotkey] Injected vkE8 to prevent system menu (Toggle stop)"});
    } else if (!recording && !s.capture_mode &&
               !(s.short_press_action == HotkeyPressAction::None && s.long_press_action == HotkeyPressAction::None)) {
      log::info(kLogTarget, "[Unified-Hotkey] Dual-mode: key pressed, waiting for duration check");
      s.press_started_at = at;
      s.press_started_desktop_ms = decision.when.desktop_ms;
      s.long_press_fired = false;
      s.combo_consumed = true;
      s.trigger_focus = services_.foreground->capture();
      if (s.pressed_keys.holds_any_alt_or_win()) {
        if (single_alt_unified) {
          decision.menu_mask_reason = "unified-single-alt-keydown";
        } else {
          press_menu_mask_now();
        }
        log::info(kLogTarget, "[Unified-Hotkey] Masked system menu activation");
      }
      if (s.long_press_action != HotkeyPressAction::None)
        start_timer(LongPressTimerKind::unified, s.unified_keys, s.long_press_action);
    }
  }
  decision.swallow = s.unified_block_keys && contains_key(s.unified_keys, key) && !s.capture_mode && matched;
}

void KeyboardTriggers::legacy_key_down(HotkeyKey key, Decision& decision) {
  HookState& s = state_;
  bool start_decided = false;
  bool press_hold_swallow = false;
  if (!s.recording_keys.empty()) {
    const bool all_present = s.pressed_keys.holds_all(s.recording_keys);
    const bool exact = s.recording_keys.size() == s.pressed_keys.size();
    if (s.app_handle) {
      const bool recording = s.app_handle->is_recording();
      log::debug(kLogTarget, "[Custom-Hotkey] Recording check: all_present={}, exact={}, is_recording_global={}",
                 all_present, exact, recording);
      if (all_present && exact && !recording && !s.combo_consumed && !s.capture_mode) {
        log::info(kLogTarget, "[Custom-Hotkey] Recording hotkey matched → Starting PressHold");
        if (s.pressed_keys.holds_any_alt_or_win()) {
          press_menu_mask_now();
          log::info(kLogTarget, "[Custom-Hotkey] Injected vkE8 to prevent system menu");
        }
        s.recording_active = true;
        s.combo_consumed = true;
        s.active_mode = RecordingMode::press_hold;
        decision.start = RecordingMode::press_hold;
        start_decided = true;
      }
    }
    press_hold_swallow = all_present && s.recording_block_keys && contains_key(s.recording_keys, key) && exact;
  }
  decision.swallow = press_hold_swallow;
  if (s.freemode_keys.empty() || start_decided) return;

  const bool all_present = s.pressed_keys.holds_all(s.freemode_keys);
  const bool exact = s.freemode_keys.size() == s.pressed_keys.size();
  log::debug(kLogTarget, "[Custom-Hotkey] Freemode check: freemode_hotkey={}, all_present={}, exact={}, combo_handled={}",
             format_key_list(s.freemode_keys), all_present, exact, s.combo_consumed);
  if (all_present && exact && !s.combo_consumed && s.app_handle) {
    const bool recording = s.app_handle->is_recording();
    const RecordingMode mode = s.app_handle->recording_mode();
    const Instant at = decision.when.seen;
    if (recording && mode == RecordingMode::toggle) {
      stop_toggle(s.freemode_keys, decision,
                  {"[Custom-Hotkey] Toggle stop ignored: too soon after start (freemode)",
                   "[Custom-Hotkey] Freemode hotkey pressed again → Stopping Toggle",
                   "[Custom-Hotkey] Injected vkE8 to prevent system menu (Freemode Toggle stop)"});
    } else if (!recording && !s.capture_mode) {
      log::info(kLogTarget, "[Custom-Hotkey] Freemode dual-mode: key pressed, waiting for duration check");
      s.press_started_at = at;
      s.press_started_desktop_ms = decision.when.desktop_ms;
      s.long_press_fired = false;
      s.combo_consumed = true;
      s.trigger_focus = services_.foreground->capture();
      if (s.pressed_keys.holds_any_alt_or_win()) {
        press_menu_mask_now();
        log::info(kLogTarget, "[Custom-Hotkey] Injected vkE8 to prevent system menu (Freemode dual-mode)");
      }
      start_timer(LongPressTimerKind::custom, s.freemode_keys, s.long_press_action);
    }
  }
  if (all_present && exact && !press_hold_swallow && s.freemode_block_keys && contains_key(s.freemode_keys, key))
    decision.swallow = true;
}

void KeyboardTriggers::key_up(HotkeyKey key, Decision& decision) {
  HookState& s = state_;
  const bool keydown_was_passed = s.passed_keys.erase(key);
  s.pressed_keys.erase(key);
  log::debug(kLogTarget, "[EventPairing] KeyUp: modifier={}, keydown_was_passed={}, pressed_count={}, passed_count={}",
             is_modifier(key), keydown_was_passed, s.pressed_keys.size(), s.passed_keys.size());
  const bool hotkey_member =
      contains_key(s.recording_keys, key) || contains_key(s.freemode_keys, key) || contains_key(s.unified_keys, key);

  if (s.app_handle) {
    decision.app = s.app_handle;
    const bool recording = s.app_handle->is_recording();
    const RecordingMode mode = s.app_handle->recording_mode();
    if ((recording && mode == RecordingMode::press_hold) || s.press_hold_started()) {
      bool stop = false;
      if (!s.unified_keys.empty() && contains_key(s.unified_keys, key)) {
        const std::string source = s.app_handle->last_trigger_source();
        stop = source == trigger_source::kKeyboardPressHold || source == trigger_source::kKeyboardPressHoldAssistant ||
               source == trigger_source::kKeyboardFreemodePressHold;
      }
      stop = stop || (!s.recording_keys.empty() && !s.pressed_keys.holds_all(s.recording_keys)) ||
             (s.long_press_fired && !s.freemode_keys.empty() && !s.pressed_keys.holds_all(s.freemode_keys)) ||
             (s.long_press_fired && !s.unified_keys.empty() && !s.pressed_keys.holds_all(s.unified_keys));
      if (stop) {
        log::info(kLogTarget, "[Custom-Hotkey] Recording key released (AnyKey) → Stopping PressHold");
        s.end_recording_and_press();
        decision.stop = true;
      }
    }

    const bool freemode_press = contains_key(s.freemode_keys, key) && s.unified_keys.empty();
    const bool unified_press = contains_key(s.unified_keys, key);
    if ((freemode_press || unified_press) && s.press_started_at && !s.long_press_fired) {
      // By the desktop's clock when both events carried it: a release read
      // late on a busy machine is still a short tap.
      const auto held =
          s.press_started_desktop_ms && decision.when.desktop_ms
              ? std::chrono::milliseconds(static_cast<std::uint32_t>(*decision.when.desktop_ms -
                                                                     *s.press_started_desktop_ms))
              : std::chrono::duration_cast<std::chrono::milliseconds>(decision.when.seen - *s.press_started_at);
      const auto held_ms = held.count();
      s.press_started_at.reset();
      const bool short_press = held < std::chrono::milliseconds(300);
      auto start_toggle = [&](std::string_view source) {
        s.app_handle->set_last_trigger_source(source);
        s.begin_toggle(decision.when);
        s.long_press_fired = false;
        decision.start = RecordingMode::toggle;
      };
      if (unified_press && short_press && s.short_press_action != HotkeyPressAction::None) {
        const std::string_view source = toggle_source(s.short_press_action);
        log::info(kLogTarget, "[Unified-Hotkey] Short press ({}ms), trigger_source={}", held_ms, source);
        start_toggle(source);
      } else if (freemode_press && short_press) {
        log::info(kLogTarget, "[Custom-Hotkey] Freemode dual-mode: short press ({}ms), starting Toggle", held_ms);
        start_toggle(trigger_source::kKeyboardToggle);
      } else {
        s.long_press_fired = false;
      }
    }
  }

  // A press of the fast path's key is the poll thread's to settle: that key
  // is never among the pressed keys, so releasing another key (a modifier
  // pressed with it) must not end its press.
  if (s.pressed_keys.empty()) {
    s.combo_consumed = false;
    s.combo_started_at.reset();
    if (!fast_key_condition()) {
      s.press_started_at.reset();
      s.long_press_fired = false;
    }
  }

  if (s.unified_keys.size() == 1 && s.unified_keys[0] == key && is_alt_key(key) && s.unified_block_keys) {
    decision.menu_mask_reason = "unified-single-alt-keyup";
  } else if (!hotkey_member || keydown_was_passed) {
  } else if (s.recording_active) {
    decision.swallow = true;
  } else if (is_alt_key(key) || is_win_key(key)) {
    press_menu_mask_now();
    log::debug(kLogTarget, "[EventPairing] Injected vkE8 before system key KeyUp passthrough");
  }
}

void KeyboardTriggers::carry_out(const KeyEvent& event, const Decision& decision) {
  if (!decision.menu_mask_reason.empty()) {
    auto sent = send_key_event(*services_.synthetic, kVkMenuMask);
    if (!sent) {
      log::warn(kLogTarget, "[Keyboard-Windows] Failed to send menu mask key ({}): {}", decision.menu_mask_reason,
                sent.error());
    } else {
      log::debug(kLogTarget, "[Keyboard-Windows] Sent menu mask key ({})", decision.menu_mask_reason);
    }
  }
  if (event.action == KeyAction::down && decision.app) {
    const auto key = key_from_virtual_key(event.vk, event.extended);
    if (!decision.hotkey_member && !event.injected && !decision.app->is_injecting_keys() &&
        decision.app->total_recall_observation_enabled() && !is_modifier(*key)) {
      decision.app->push_recent_input_key(kRecentInputKey);
      if (*key == HotkeyKey::Enter && !decision.had_modifier) decision.app->spawn_send_detection();
    }
  }
  // The grabbed key is answered first; the recording work runs elsewhere.
  if (decision.app) post_requests(decision.app, decision.start, decision.stop, RecordingRequestSource::Hook);
}

void KeyboardTriggers::press_menu_mask_now() {
  const SyntheticKeyStroke strokes[] = {{kVkMenuMask, true}, {kVkMenuMask, false}};
  services_.synthetic->send(strokes);
}

void KeyboardTriggers::start_timer(LongPressTimerKind kind, std::vector<HotkeyKey> keys,
                                   config::HotkeyPressAction action) {
  ++state_.timer_generation;
  LongPressTimerRequest request{state_.app_handle, std::move(keys), state_.timer_generation, action};
  services_.timers->start(std::chrono::milliseconds(300),
                          callbacks_guard_.guard([this, kind, request = std::move(request)] {
                            fire_long_press_timer(kind, request);
                          }));
}

}  // namespace orvane::input
