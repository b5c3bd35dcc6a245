#pragma once
// Command entries of the keyboard monitor, the hotkey capture of the settings
// page and the mouse monitor.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask init_keyboard_monitor(CommandCall call);
platform::CommandTask restart_keyboard_monitor(CommandCall call);
platform::CommandTask pause_global_hotkeys(CommandCall call);
platform::CommandTask resume_global_hotkeys(CommandCall call);
platform::CommandTask start_hotkey_recording(CommandCall call);
platform::CommandTask stop_hotkey_recording(CommandCall call);
platform::CommandTask init_mouse_monitor(CommandCall call);
platform::CommandTask update_mouse_config(CommandCall call);
platform::CommandTask stop_mouse_monitor(CommandCall call);

}  // namespace orvane::app::ipc
