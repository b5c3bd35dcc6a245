#pragma once
// A running keyboard monitor: the hook thread (installs the global keyboard
// hook and pumps its events into the triggers' hook procedure) and the poll
// thread (10 ms iterations over the physical key state), with the hotkey
// settings loaded into the triggers' state. Start and stop run on command
// tasks or at set-up, never on the monitor's own threads.
#include <atomic>
#include <memory>
#include <thread>

#include "input/desktop_input.h"
#include "input/keyboard_triggers.h"

namespace orvane::input {

class KeyboardMonitor {
 public:
  KeyboardMonitor() = default;
  // Stops the monitor when it still runs.
  ~KeyboardMonitor();
  KeyboardMonitor(const KeyboardMonitor&) = delete;
  KeyboardMonitor& operator=(const KeyboardMonitor&) = delete;

  bool running() const { return running_->load(); }

 private:
  friend void start_keyboard_monitor(KeyboardTriggers&, KeyboardMonitor&, std::shared_ptr<RecordingTriggers>,
                                     const KeyboardHookFactory&);
  friend void stop_keyboard_monitor(KeyboardMonitor&);

  KeyboardTriggers* triggers_ = nullptr;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<KeyboardHook> hook_;
  std::thread hook_thread_;
  std::thread poll_thread_;
};

// Fills the key lists, block flags and press actions of `state` from the
// settings (unified mode when `unified_hotkey_mode` is set, else the legacy
// pair); returns the key the fast Alt path will own, 0 for none.
std::uint32_t load_hotkey_settings(HookState& state, const config::HotkeyConfig& hotkeys);

// Loads the hotkey settings of `app`, installs the hook with a two-way
// handshake (waits at most 2 s) and starts the poll thread. Without a hook
// the poll thread alone drives the hotkeys. A running monitor is left alone.
void start_keyboard_monitor(KeyboardTriggers& triggers, KeyboardMonitor& monitor,
                            std::shared_ptr<RecordingTriggers> app, const KeyboardHookFactory& make_hook);
// Clears the running flag, logs the fast path's summary, removes the hook,
// empties the hotkey set-up, then wakes and joins both threads.
void stop_keyboard_monitor(KeyboardMonitor& monitor);

}  // namespace orvane::input
