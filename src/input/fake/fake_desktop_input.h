#pragma once
// A whole desktop for tests of the application's wiring: the scripted
// desktop's key state, synthetic keys, focus and manual-clock timers, and
// fake hooks that the test feeds through their controls.
#include <memory>

#include "input/desktop_input.h"
#include "input/fake/fake_hooks.h"
#include "input/fake/scripted_desktop.h"

namespace orvane::input::fake {

class FakeDesktopInput final : public DesktopInput {
 public:
  KeyboardHookFactory keyboard_hook_factory() override {
    return [control = keyboard] { return std::make_unique<FakeKeyboardHook>(control); };
  }
  MouseHookFactory mouse_hook_factory() override {
    return [control = mouse] { return std::make_unique<FakeMouseHook>(control); };
  }
  KeyStateReader& key_state() override { return *desktop; }
  SyntheticKeyboard& synthetic_keyboard() override { return *desktop; }
  ForegroundWindow& foreground_window() override { return *desktop; }
  OneShotTimers& timers() override { return *desktop; }
  const core::Clock& clock() override { return desktop->clock(); }

  // Shared so that a test keeps them after handing the desktop over.
  std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
  std::shared_ptr<FakeHookControl<KeyEvent>> keyboard = std::make_shared<FakeHookControl<KeyEvent>>();
  std::shared_ptr<FakeHookControl<MouseEvent>> mouse = std::make_shared<FakeHookControl<MouseEvent>>();
};

}  // namespace orvane::input::fake
