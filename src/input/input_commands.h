#pragma once
// Bodies of the keyboard, hotkey and mouse monitor commands. The
// application keeps one InputTriggers beside its state; the command table
// passes it with the application's RecordingTriggers.
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "config/app_config.h"
#include "config/state/shared_cells.h"
#include "core/result.h"
#include "input/keyboard_monitor.h"
#include "input/mouse_triggers.h"

namespace orvane::input {

using KeyboardMonitorSlot = config::Slot<std::shared_ptr<KeyboardMonitor>>;

struct InputTriggers {
  KeyboardTriggers& keyboard;
  MouseTriggers& mouse;
  KeyboardHookFactory keyboard_hooks;
  // The current keyboard monitor (the input system's own slot), empty
  // before the first start and after a restart took it out; its mutex is
  // held for the whole of a start.
  std::shared_ptr<KeyboardMonitorSlot> keyboard_monitor;
};

// Starts the held monitor (placing a new one when there is none) with the
// live hotkey settings; a running monitor is left alone.
Result<void> start_keyboard_monitoring(InputTriggers& input, std::shared_ptr<RecordingTriggers> app);
// Stops a held monitor (it stays held), e.g. when the application quits.
void stop_held_keyboard_monitor(InputTriggers& input);

Result<void> init_keyboard_monitor(InputTriggers& input, std::shared_ptr<RecordingTriggers> app);
// Stops and takes out the held monitor, waits 100 ms, then starts a new one
// with the live settings; the start's error comes back unchanged. What runs
// the configuration save's restart after a hotkey change.
boost::asio::awaitable<Result<void>> replace_keyboard_monitor(InputTriggers input,
                                                              std::shared_ptr<RecordingTriggers> app);
// As replace_keyboard_monitor, its failure worded for the restart command.
boost::asio::awaitable<Result<void>> restart_keyboard_monitor(InputTriggers input,
                                                              std::shared_ptr<RecordingTriggers> app);
Result<void> pause_global_hotkeys(InputTriggers& input);
Result<void> resume_global_hotkeys(InputTriggers& input, std::shared_ptr<RecordingTriggers> app);
Result<void> start_hotkey_recording(InputTriggers& input);
Result<void> stop_hotkey_recording(InputTriggers& input);
Result<void> stop_mouse_monitor(InputTriggers& input);

// `live_config` is a copy of the live configuration.
Result<void> init_mouse_monitor(InputTriggers& input, std::shared_ptr<RecordingTriggers> app,
                                const config::AppConfig& live_config);
// Saves the trigger switch through `save` (the configuration transaction,
// which stores the middle-button setting or removes it and returns the saved
// configuration), then stops the mouse monitor and starts it again when needed.
using SaveMouseTrigger = std::function<Result<config::AppConfig>(bool enabled)>;
Result<void> update_mouse_config(InputTriggers& input, std::shared_ptr<RecordingTriggers> app, bool enabled,
                                 const SaveMouseTrigger& save);

}  // namespace orvane::input
