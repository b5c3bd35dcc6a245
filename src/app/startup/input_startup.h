#pragma once
// The input side of the running application: the desktop's global input,
// the keyboard and mouse triggers built on it and the application's answer
// to them. Registered as a managed state during setup; the monitor commands,
// the configuration save and quit reach the monitors through it.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/app_handle.h"
#include "app/shared_states.h"
#include "core/result.h"
#include "input/desktop_input.h"
#include "input/input_commands.h"
#include "input/keyboard_triggers.h"
#include "input/mouse_triggers.h"
#include "input/recording_triggers.h"
#include "input/trigger_work.h"
#include "state/app_state.h"

namespace orvane::app {

class InputSystem {
 public:
  // The triggers' recording requests run on `pool`, which outlives stop().
  InputSystem(std::unique_ptr<input::DesktopInput> desktop, std::shared_ptr<input::RecordingTriggers> recording,
              core::runtime::BlockingPool& pool);
  // Stops both monitors: their threads call into the triggers that go with this.
  ~InputSystem() { stop(); }
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The monitors' parts, for the input commands, with the slot that holds the keyboard monitor.
  input::InputTriggers triggers();
  const std::shared_ptr<input::RecordingTriggers>& recording() const { return recording_; }
  // After a stop or cancel that did not come from a hook: keyboard, then mouse.
  void reset_trigger_state();
  input::DesktopInput& desktop() { return *desktop_; }
  // Stops both monitors and joins their threads, then drops recording
  // requests not yet run; again later is harmless.
  void stop();

 private:
  std::unique_ptr<input::DesktopInput> desktop_;
  std::shared_ptr<input::RecordingTriggers> recording_;
  std::shared_ptr<input::KeyboardMonitorSlot> keyboard_monitor_ = std::make_shared<input::KeyboardMonitorSlot>();
  input::SerialTriggerWork work_;
  input::KeyboardTriggers keyboard_;
  input::MouseTriggers mouse_;
};

// Builds the InputSystem over `desktop`, its triggers answered from `states`
// and calling the registered recording system's gateway, and registers it.
std::shared_ptr<InputSystem> start_input(AppHandle& app, const SharedStates& states,
                                         std::unique_ptr<input::DesktopInput> desktop);

// After a configuration save, in this order: when the monitored hotkeys
// changed, the keyboard monitor is replaced (stop, 100 ms, start), a failed
// start answering "Failed to start keyboard monitor: ..."; then, when the
// mouse monitor's settings changed, it is stopped and started again as they
// ask. The first failure ends it.
boost::asio::awaitable<Result<void>> apply_saved_input_settings(std::shared_ptr<InputSystem> input,
                                                                config::AppConfig previous, config::AppConfig saved);

// Stops the held keyboard monitor before the application exits.
void stop_keyboard_monitor_for_exit(InputSystem& input);

// Start-up with a loaded configuration: starts the keyboard monitor (its
// failure stops the start-up) and, when the configuration needs it, spawns
// the mouse monitor's start as a task of its own.
Result<void> start_input_monitors(AppHandle& app, std::shared_ptr<InputSystem> input,
                                  const config::AppConfig& config);

}  // namespace orvane::app
