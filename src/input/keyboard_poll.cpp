// One iteration of the keyboard poll thread: Escape edges, the hotkeys from
// the physical key state, the fast Alt path's events and its recovery, ghost
// keys and the contention report. Gateway calls happen after the mutex.
#include <cstdlib>
#include <thread>

#include "input/keyboard_triggers.h"
#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {

using config::HotkeyPressAction;

struct KeyboardTriggers::PollActions {
  std::shared_ptr<RecordingTriggers> esc;
  std::shared_ptr<RecordingTriggers> start;
  RecordingMode start_mode = RecordingMode::none;
  std::shared_ptr<RecordingTriggers> stop;
};

std::optional<std::uint64_t> parse_contention_test_ms(const char* value) {
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t ms = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (ms > (UINT64_MAX - digit) / 10) return std::nullopt;
    ms = ms * 10 + digit;
  }
  return ms;
}

std::optional<std::uint64_t> keyboard_hook_contention_test_ms() {
  static const std::optional<std::uint64_t> value = parse_contention_test_ms(std::getenv("ORV_HOOK_CONTENTION_TEST_MS"));
  return value;
}

void KeyboardTriggers::remove_ghost_keys() {
  std::vector<HotkeyKey> released;
  state_.pressed_keys.for_each([&](HotkeyKey key) {
    if (!services_.key_state->is_down(config::virtual_key_code(key))) released.push_back(key);
  });
  for (HotkeyKey key : released) {
    state_.pressed_keys.erase(key);
    log::debug(kLogTarget, "[Keyboard-Poll] Removing ghost key: modifier={}", is_modifier(key));
  }
}

namespace {

// How long the owned key was held: by the desktop's own time stamps when
// both events carry one (a hook thread that read them late changes
// nothing), else by when the hook saw them.
std::chrono::steady_clock::duration fast_press_length(const KeyboardPollState& poll, Instant started, Instant now) {
  if (!poll.fast_up || poll.fast_up->at < started) return now - started;
  if (poll.fast_down && poll.fast_down->desktop_time_ms && poll.fast_up->desktop_time_ms)
    return std::chrono::milliseconds(static_cast<std::uint32_t>(*poll.fast_up->desktop_time_ms -
                                                                *poll.fast_down->desktop_time_ms));
  return poll.fast_up->at - started;
}

}  // namespace

bool KeyboardTriggers::fast_key_condition() {
  const std::uint32_t fast_vk = fast_.vk.load();
  return state_.unified_keys.size() == 1 && fast_.enabled.load() && fast_vk != 0 &&
         config::virtual_key_code(state_.unified_keys[0]) == fast_vk;
}

void KeyboardTriggers::poll_fast_path(KeyboardPollState& poll) {
  HookState& s = state_;
  auto reset_press = [&] {
    s.press_started_at.reset();
    s.combo_consumed = false;
    s.combo_started_at.reset();
    ++s.timer_generation;
  };
  auto recover = [&] {
    fast_.drain();
    poll.fast_recovering = true;
    poll.fast_held = false;
    if (fast_.down.load()) return;  // wait for the release
    bool expected = true;
    if (!fast_.event_lost.compare_exchange_strong(expected, false)) return;
    if (fast_.down.load()) {
      fast_.event_lost.store(true);
      return;
    }
    s.long_press_fired = false;
    const std::uint64_t dropped = fast_.events_dropped.load();
    const std::uint64_t resyncs = fast_.resyncs.fetch_add(1) + 1;
    log::warn(kLogTarget, "[Keyboard-FastAlt] Event loss recovered after release: dropped_total={}, resync_total={}",
              dropped, resyncs);
    poll.fast_recovering = false;
  };

  if (poll.fast_recovering) {
    if (fast_.enabled.load() && fast_.vk.load() != 0 && fast_.event_lost.load()) {
      recover();
      return;
    }
    fast_.drain();
    reset_press();
    const std::uint64_t dropped = fast_.events_dropped.load();
    const std::uint64_t resyncs = fast_.resyncs.fetch_add(1) + 1;
    log::warn(kLogTarget,
              "[Keyboard-FastAlt] Event loss recovery ended after fast path reset; falling back to OS state: "
              "dropped_total={}, resync_total={}",
              dropped, resyncs);
    poll.fast_down.reset();
    poll.fast_up.reset();
    poll.fast_held = false;
  }
  if (fast_.event_lost.load()) {
    reset_press();
    poll.fast_down.reset();
    poll.fast_up.reset();
    recover();
    return;
  }
  FastKeyEvent event;
  if (fast_.queue.pop(event)) {
    if (event.down) {
      poll.fast_down = event;
      poll.fast_up.reset();
      poll.fast_held = true;
    } else {
      poll.fast_up = event;
      poll.fast_held = false;
      s.combo_consumed = false;
      s.combo_started_at.reset();
    }
  } else {
    poll.fast_held = fast_.down.load();
  }
  poll.fast_recovering = false;
}

void KeyboardTriggers::poll_unified(KeyboardPollState& poll, PollActions& actions) {
  HookState& s = state_;
  const bool fast_key = fast_key_condition();
  const bool fast_active =
      fast_key && (fast_.down.load() || !services_.key_state->is_down(config::virtual_key_code(s.unified_keys[0])));
  bool down;
  if (poll.fast_recovering) {
    down = poll.prev_hotkey_down;
  } else if (fast_active) {
    down = poll.fast_held;
  } else {
    down = all_down(s.unified_keys);
  }
  if (!s.app_handle) {
    poll.prev_hotkey_down = down;
    return;
  }
  const bool recording = s.app_handle->is_recording();
  const RecordingMode mode = s.app_handle->recording_mode();
  const bool rising = down && !poll.prev_hotkey_down;
  const bool falling = poll.prev_hotkey_down && !down;
  const Instant at = now();
  // On the fast path an edge is the owned key's event, with the desktop's time.
  auto fast_time = [&](const std::optional<FastKeyEvent>& event) {
    return KeyTime{at, fast_active && event ? event->desktop_time_ms : std::nullopt};
  };

  auto menu_mask = [&](std::string_view line) {
    if (!contains_alt_or_win(s.unified_keys)) return;
    press_menu_mask_now();
    log::info(kLogTarget, fmt::runtime(line));
  };
  if (recording && mode == RecordingMode::toggle && rising) {
    if (s.toggle_stop_too_soon(fast_time(poll.fast_down))) {
      log::debug(kLogTarget, "[Keyboard-Poll] Toggle stop ignored: too soon after start (unified)");
      s.combo_consumed = true;
    } else {
      log::info(kLogTarget, "[Keyboard-Poll] Unified hotkey pressed → Stopping Toggle recording");
      menu_mask("[Keyboard-Poll] Injected vkE8 to prevent system menu (Toggle stop)");
      s.end_recording_and_press();
      s.combo_consumed = true;
      actions.stop = s.app_handle;
    }
  } else if (((recording && mode == RecordingMode::press_hold) || s.press_hold_started()) && falling) {
    log::info(kLogTarget, "[Keyboard-Poll] Unified hotkey released → Stopping PressHold recording");
    s.end_recording_and_press();
    actions.stop = s.app_handle;
  } else if (rising) {
    const bool ignored = recording || s.capture_mode || s.combo_consumed || s.press_started_at ||
                         (s.short_press_action == HotkeyPressAction::None &&
                          s.long_press_action == HotkeyPressAction::None);
    if (!ignored) {
      log::info(kLogTarget, "[Keyboard-Poll] Unified hotkey pressed → Dual-mode: waiting for duration check");
      s.press_started_at = (fast_active && poll.fast_down) ? poll.fast_down->at : at;
      s.press_started_desktop_ms = fast_time(poll.fast_down).desktop_ms;
      s.long_press_fired = false;
      s.trigger_focus = services_.foreground->capture();
      menu_mask("[Keyboard-Poll] Injected vkE8 to prevent system menu");
      if (s.long_press_action != HotkeyPressAction::None)
        start_timer(LongPressTimerKind::poll, s.unified_keys, s.long_press_action);
    }
  } else if (falling && !recording && s.press_started_at && !s.long_press_fired) {
    const Instant started = *s.press_started_at;
    s.press_started_at.reset();
    const auto held = fast_active ? fast_press_length(poll, started, at) : at - started;
    if (s.short_press_action != HotkeyPressAction::None && held < std::chrono::milliseconds(300)) {
      const std::string_view source = s.short_press_action == HotkeyPressAction::VoiceAssistant
                                          ? trigger_source::kKeyboardToggleAssistant
                                          : trigger_source::kKeyboardToggle;
      log::info(kLogTarget, "[Keyboard-Poll] Short press ({}ms), trigger_source={}",
                std::chrono::duration_cast<std::chrono::milliseconds>(held).count(), source);
      s.app_handle->set_last_trigger_source(source);
      s.begin_toggle(poll.fast_up && poll.fast_up->at >= started ? fast_time(poll.fast_up) : KeyTime{at, {}});
      actions.start = s.app_handle;
      actions.start_mode = RecordingMode::toggle;
    }
    s.long_press_fired = false;
  }
  poll.prev_hotkey_down = down;
}

void KeyboardTriggers::poll_legacy(KeyboardPollState& poll, PollActions& actions) {
  HookState& s = state_;
  if (!s.recording_keys.empty()) {
    const bool rec_down = all_down(s.recording_keys);
    if (s.app_handle) {
      const bool recording = s.app_handle->is_recording();
      const RecordingMode mode = s.app_handle->recording_mode();
      if (rec_down && !poll.prev_recording_down && !recording && !s.capture_mode) {
        log::info(kLogTarget, "[Keyboard-Poll] Recording hotkey pressed → Starting PressHold recording");
        s.recording_active = true;
        s.active_mode = RecordingMode::press_hold;
        for (HotkeyKey key : s.recording_keys) s.pressed_keys.insert(key);
        actions.start = s.app_handle;
        actions.start_mode = RecordingMode::press_hold;
      } else if (!rec_down && poll.prev_recording_down &&
                 ((recording && mode == RecordingMode::press_hold) || s.press_hold_started())) {
        log::info(kLogTarget, "[Keyboard-Poll] Recording hotkey released → Stopping PressHold recording");
        s.end_recording();
        s.combo_started_at.reset();
        actions.stop = s.app_handle;
      }
    }
    poll.prev_recording_down = rec_down;
  }
  if (s.freemode_keys.empty()) return;
  const bool fm_down = all_down(s.freemode_keys);
  if (fm_down && !poll.prev_hotkey_down && s.app_handle) {
    const bool recording = s.app_handle->is_recording();
    const RecordingMode mode = s.app_handle->recording_mode();
    const Instant at = now();
    if (recording && mode == RecordingMode::toggle) {
      if (s.toggle_stop_too_soon({at, {}})) {
        log::debug(kLogTarget, "[Keyboard-Poll] Toggle stop ignored: too soon after start (freemode)");
        s.combo_consumed = true;
      } else {
        log::info(kLogTarget, "[Keyboard-Poll] Freemode hotkey pressed again → Stopping Toggle recording");
        if (contains_alt_or_win(s.freemode_keys)) {
          press_menu_mask_now();
          log::info(kLogTarget, "[Keyboard-Poll] Injected vkE8 to prevent system menu (Freemode Toggle stop)");
        }
        s.end_recording();
        s.combo_started_at.reset();
        actions.stop = s.app_handle;
      }
    } else {
      log::info(kLogTarget, "[Keyboard-Poll] Freemode hotkey pressed → Starting Toggle recording");
      s.begin_toggle({at, {}});
      for (HotkeyKey key : s.freemode_keys) s.pressed_keys.insert(key);
      actions.start = s.app_handle;
      actions.start_mode = RecordingMode::toggle;
    }
  }
  poll.prev_hotkey_down = fm_down;
}

void KeyboardTriggers::poll_iteration(KeyboardPollState& poll) {
  PollActions actions;
  const bool esc_down = services_.key_state->is_down(kVkEscape);
  if (esc_down && !poll.prev_esc_down) {
    std::lock_guard lock(mutex_);
    if (state_.capture_mode) {
      log::debug(kLogTarget, "[Keyboard-Poll] ESC ignored during hotkey recording mode");
    } else if (state_.app_handle) {
      actions.esc = state_.app_handle;
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (auto delay = keyboard_hook_contention_test_ms())
      std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
    poll_fast_path(poll);
    if (poll.iteration > 0 && poll.iteration % 100 == 0 && !state_.pressed_keys.empty() &&
        !state_.press_started_at) {
      log::debug(kLogTarget, "[Keyboard-Poll] Ghost key cleanup check");
      remove_ghost_keys();
    }
    if (!state_.unified_keys.empty()) {
      poll_unified(poll, actions);
    } else {
      poll_legacy(poll, actions);
    }
  }

  if (actions.esc) {
    // An Escape edge wins; the hotkey decision's state changes stay.
    handle_global_esc(*actions.esc, "poll");
  } else {
    if (actions.start) post_requests(actions.start, actions.start_mode, false, RecordingRequestSource::Poll);
    if (actions.stop) post_requests(actions.stop, std::nullopt, true, RecordingRequestSource::Poll);
  }

  ++poll.iteration;
  if (poll.iteration % 100 == 0) {
    const std::uint64_t misses = fast_.hook_lock_misses.load();
    const std::uint64_t delta = misses > poll.reported_lock_misses ? misses - poll.reported_lock_misses : 0;
    if ((poll.reported_lock_misses == 0 && misses != 0) || delta >= 50) {
      log::warn(kLogTarget, "[Keyboard-Windows] Hook lock contention observed: delta={}, total={}", delta, misses);
      poll.reported_lock_misses = misses;
    }
    const std::uint64_t unowned = fast_.unowned_keyups.load();
    if (unowned != poll.reported_unowned_keyups) {
      const std::uint64_t unowned_delta =
          unowned > poll.reported_unowned_keyups ? unowned - poll.reported_unowned_keyups : 0;
      log::warn(kLogTarget, "[Keyboard-FastAlt] Unowned Alt KeyUp passed through: delta={}, total={}", unowned_delta,
                unowned);
      poll.reported_unowned_keyups = unowned;
    }
  }
  poll.prev_esc_down = esc_down;
}

}  // namespace orvane::input
