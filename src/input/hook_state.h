#pragma once
// The shared record of the keyboard hook, its poll thread, its long-press
// timers and the monitor start and stop, and the lock-free fast Alt path
// beside it. One mutex guards HookState; the hook procedure only ever tries it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <boost/lockfree/queue.hpp>

#include "config/hotkey/hotkey_press.h"
#include "input/focus_info.h"
#include "input/keys.h"
#include "input/recording_triggers.h"

namespace orvane::input {

using Instant = std::chrono::steady_clock::time_point;

// When a key event happened: as our thread saw it, and by the desktop's own
// clock (X server time in ms, wrapping) when the event carried it.
struct KeyTime {
  Instant seen;
  std::optional<std::uint32_t> desktop_ms;
};

struct HookState {
  bool hook_installed = false;
  std::optional<std::uint64_t> hook_handle;  // id of the installed hook
  std::shared_ptr<RecordingTriggers> app_handle;  // absent while no monitor runs
  std::vector<HotkeyKey> recording_keys;  // legacy press-hold hotkey
  std::vector<HotkeyKey> freemode_keys;   // legacy free-mode hotkey
  std::vector<HotkeyKey> unified_keys;    // unified hotkey
  std::optional<FocusInfo> trigger_focus;  // focus seen when a dual-mode press began
  std::optional<Instant> combo_started_at;
  std::optional<Instant> press_started_at;
  std::optional<std::uint32_t> press_started_desktop_ms;  // that press by the desktop's clock, when known
  std::optional<KeyTime> toggle_started_at;
  KeySet pressed_keys;  // every mapped key held
  KeySet passed_keys;   // hotkey keys whose KeyDown reached the system
  std::shared_ptr<std::atomic<bool>> monitor_running = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t combo_timeout_ms = 500;
  std::uint64_t timer_generation = 0;
  bool recording_block_keys = true;
  bool freemode_block_keys = true;
  bool unified_block_keys = true;
  bool recording_active = false;
  bool combo_consumed = false;
  bool capture_mode = false;
  bool long_press_fired = false;
  config::HotkeyPressAction short_press_action = config::HotkeyPressAction::VoiceInput;
  config::HotkeyPressAction long_press_action = config::HotkeyPressAction::VoiceAssistant;
  RecordingMode active_mode = RecordingMode::none;

  // A toggle recording starts at `at`; the press that started it is used up.
  void begin_toggle(KeyTime at);
  // A second press within 500 ms of a toggle's start does not stop it. Both
  // counted by the desktop's clock when both events carry it, so a thread
  // that reads keys late on a busy machine does not shorten the gap.
  bool toggle_stop_too_soon(KeyTime at) const;
  // The recording the triggers drove is over: no held keys, no toggle start.
  void end_recording();
  // As end_recording, and no press or combination is under way either.
  void end_recording_and_press();
  // The triggers started a press-hold recording, whether or not the gateway
  // has run the start yet.
  bool press_hold_started() const { return recording_active && active_mode == RecordingMode::press_hold; }
};

struct FastKeyEvent {
  bool down;
  Instant at;
  std::optional<std::uint32_t> desktop_time_ms;  // see KeyEvent
};

// Owned-Alt-key events decided without the mutex, handed to the poll thread.
struct FastAltPath {
  static constexpr std::size_t kQueueCapacity = 32;

  std::atomic<bool> enabled{false};
  std::atomic<std::uint32_t> vk{0};  // 0: no key owned
  std::atomic<bool> down{false};     // an owned KeyDown was swallowed; its KeyUp is owed
  std::atomic<bool> event_lost{false};
  std::atomic<bool> capture_mode_flag{false};
  std::atomic<std::uint64_t> hook_lock_misses{0};
  std::atomic<std::uint64_t> events_dropped{0};
  std::atomic<std::uint64_t> unowned_keyups{0};
  std::atomic<std::uint64_t> resyncs{0};
  boost::lockfree::queue<FastKeyEvent, boost::lockfree::capacity<kQueueCapacity>> queue;

  void push(FastKeyEvent event);
  void drain();
  // Off: key 0, nothing owed, no loss, queue drained, then disabled.
  void switch_off();
};

// Whole milliseconds between two instants (0 when `to` is earlier).
std::uint64_t whole_ms(Instant from, Instant to);

}  // namespace orvane::input
