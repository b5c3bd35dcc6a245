#pragma once
// A keyboard-trigger scenario: scripted desktop, recording fake and triggers
// loaded with one hotkey configuration, replaying key scripts on the test thread.
#include <memory>
#include <vector>

#include "input/fake/scripted_desktop.h"
#include "input/keyboard_monitor.h"
#include "input/keyboard_triggers.h"
#include "recording_fake.h"

namespace orvane::input::test {

inline constexpr std::uint32_t kLAlt = 0xA4, kRAlt = 0xA5, kLCtrl = 0xA2, kLShift = 0xA0, kLWin = 0x5B,
                               kSpace = 0x20, kEsc = 0x1B, kEnter = 0x0D, kA = 0x41, kF9 = 0x78;
inline constexpr auto kDown = KeyAction::down;
inline constexpr auto kUp = KeyAction::up;

inline config::HotkeyCombo combo(std::vector<HotkeyKey> keys, bool block = true) { return {std::move(keys), block}; }

inline config::HotkeyConfig unified(std::vector<HotkeyKey> keys,
                                    config::HotkeyPressMode mode = config::HotkeyPressMode::ShortPressRecord) {
  config::HotkeyConfig hotkeys;
  hotkeys.unified_hotkey_mode = mode;
  hotkeys.unified_hotkey = combo(std::move(keys));
  return hotkeys;
}

struct TriggerScenario {
  fake::ScriptedDesktop desktop;
  std::shared_ptr<RecordingFake> app = std::make_shared<RecordingFake>();
  KeyboardTriggers triggers{{&desktop, &desktop, &desktop, &desktop, &desktop.clock()}};

  explicit TriggerScenario(const config::HotkeyConfig& hotkeys) {
    app->hotkeys = hotkeys;
    std::lock_guard lock(triggers.mutex());
    triggers.state().app_handle = app;
    load_hotkey_settings(triggers.state(), hotkeys);
  }

  std::vector<bool> run(const std::vector<fake::KeyStep>& steps, int end_ms = 2000) {
    return fake::replay_keys(
        desktop, steps, [this](const KeyEvent& event) { return triggers.keyboard_hook_proc(event); }, end_ms);
  }

  // Poll iterations every 10 ms from `from_ms` to `to_ms`, with the key state
  // changes of `steps` applied at their times.
  void poll(const std::vector<fake::KeyStep>& steps, int from_ms, int to_ms, KeyboardPollState& state) {
    std::size_t next = 0;
    for (int t = from_ms; t <= to_ms; t += 10) {
      desktop.advance_to(std::chrono::milliseconds(t));
      for (; next < steps.size() && steps[next].at_ms <= t; ++next)
        desktop.set_down(steps[next].vk, steps[next].action == KeyAction::down);
      triggers.poll_iteration(state);
    }
  }
};

}  // namespace orvane::input::test
