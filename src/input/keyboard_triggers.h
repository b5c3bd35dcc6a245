#pragma once
// The keyboard side of the triggers: the hook procedure with its hotkey state
// machine, the long-press timers, ESC routing, hotkey capture mode, one poll
// iteration and the last trigger focus. One instance serves the process (the
// application keeps it beside its state); tests make their own with fakes.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "input/desktop_input.h"
#include "input/hook_state.h"
#include "input/owner_guard.h"
#include "input/synthetic_keys.h"
#include "input/trigger_work.h"

namespace orvane::input {

// The desktop services the triggers use; each outlives the triggers.
struct InputServices {
  KeyStateReader* key_state;
  SyntheticKeyboard* synthetic;
  ForegroundWindow* foreground;
  OneShotTimers* timers;
  const core::Clock* clock;
  TriggerWork* work = &inline_trigger_work();  // where decided starts and stops run
};

enum class LongPressTimerKind : std::uint8_t { unified, custom, poll };

struct LongPressTimerRequest {
  std::shared_ptr<RecordingTriggers> app;
  std::vector<HotkeyKey> keys;  // the hotkey's keys when the press began
  std::uint64_t generation;     // `timer_generation` right after the arming increment
  config::HotkeyPressAction action;  // long-press action (unified timers only)
};

// What the poll thread remembers between iterations.
struct KeyboardPollState {
  bool prev_esc_down = false;
  bool prev_hotkey_down = false;
  bool prev_recording_down = false;
  std::uint64_t iteration = 0;
  bool fast_recovering = false;
  bool fast_held = false;
  std::optional<FastKeyEvent> fast_down;
  std::optional<FastKeyEvent> fast_up;
  std::uint64_t reported_lock_misses = 0;
  std::uint64_t reported_unowned_keyups = 0;
};

class KeyboardTriggers {
 public:
  explicit KeyboardTriggers(InputServices services);
  KeyboardTriggers(const KeyboardTriggers&) = delete;
  KeyboardTriggers& operator=(const KeyboardTriggers&) = delete;

  // Hook thread: decides one key event; true swallows it. Never waits for the mutex.
  bool keyboard_hook_proc(const KeyEvent& event);

  // Hands a decided start (then stop) to the trigger work; the caller holds no lock.
  void post_requests(std::shared_ptr<RecordingTriggers> app, std::optional<RecordingMode> start, bool stop,
                     RecordingRequestSource source);
  // Writes "keyboard_presshold" first for press-hold starts; a refused start
  // resets the keyboard recording fields. Returns the gateway's answer.
  bool start_recording_from_keyboard(const std::shared_ptr<RecordingTriggers>& app, RecordingMode mode,
                                     RecordingRequestSource source);
  // After stops that did not come from the hook, and after a cancel.
  void reset_hook_state_on_cancel();
  // Before the hotkeys are paused: a recording that a held hotkey keeps
  // going would never see its release, so it stops here as the release would
  // stop it. Any other recording is left alone.
  void release_held_hotkey();

  // The settings page records a new hotkey; both fail with "Failed to lock
  // HOOK_STATE" when the hook holds the state at that instant.
  Result<void> hotkey_capture_mode_start();
  Result<void> hotkey_capture_mode_stop();

  // Escape from the hook ("hook") or the poll thread ("poll"): true when it
  // started a recording or processing cancel.
  bool handle_global_esc(RecordingTriggers& app, std::string_view reason);
  bool cancel_agent_by_esc(RecordingTriggers& app);

  // The body of a long-press timer once its 300 ms have passed.
  void fire_long_press_timer(LongPressTimerKind kind, const LongPressTimerRequest& request);

  // One iteration of the poll thread, without its 10 ms sleep.
  void poll_iteration(KeyboardPollState& poll);

  // The focus seen at the last dual-mode press; neither waits for the mutex.
  void set_focus_info(std::optional<FocusInfo> focus);
  std::optional<FocusInfo> get_last_focus_info();

  // For the monitor start and stop, and for tests.
  std::mutex& mutex() { return mutex_; }
  HookState& state() { return state_; }  // only with mutex() held
  FastAltPath& fast() { return fast_; }
  const InputServices& services() const { return services_; }
  HookState snapshot();

 private:
  struct Decision;
  void key_down(HotkeyKey key, Decision& decision);
  void unified_key_down(HotkeyKey key, bool single_alt_unified, Decision& decision);
  void legacy_key_down(HotkeyKey key, Decision& decision);
  struct ToggleStopLines;
  void stop_toggle(std::span<const HotkeyKey> keys, Decision& decision, const ToggleStopLines& lines);
  void key_up(HotkeyKey key, Decision& decision);
  void carry_out(const KeyEvent& event, const Decision& decision);
  void start_timer(LongPressTimerKind kind, std::vector<HotkeyKey> keys, config::HotkeyPressAction action);
  void press_menu_mask_now();
  bool all_down(std::span<const HotkeyKey> keys);
  bool all_down_now(std::span<const HotkeyKey> keys);
  void remove_ghost_keys();
  void poll_fast_path(KeyboardPollState& poll);
  struct PollActions;
  void poll_unified(KeyboardPollState& poll, PollActions& actions);
  void poll_legacy(KeyboardPollState& poll, PollActions& actions);
  bool fast_key_condition();
  void reset_after_refused_start();
  Instant now() const { return services_.clock->now_monotonic(); }

  InputServices services_;
  std::mutex mutex_;
  HookState state_;
  FastAltPath fast_;
  OwnerGuard callbacks_guard_;  // timers and handed-over requests; declared last: closed first
};

// ORV_HOOK_CONTENTION_TEST_MS as a number of milliseconds: "+"? digits, no overflow.
std::optional<std::uint64_t> parse_contention_test_ms(const char* value);
// Read once per process, on first use.
std::optional<std::uint64_t> keyboard_hook_contention_test_ms();

}  // namespace orvane::input
