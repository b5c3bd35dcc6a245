#pragma once
// Command entries of the keyboard monitor, the hotkey capture of the settings
// page and the mouse monitor.
#include "app/ipc/typed_command.h"
#include "config/mouse_trigger_json.h"

namespace orvane::app::ipc {

struct MouseConfigArgs {
  bool enabled = false;
  config::MouseTriggerConfig config;
  static constexpr auto fields() {
    return std::tuple{arg_field("enabled", &MouseConfigArgs::enabled),
                      arg_field("config", &MouseConfigArgs::config)};
  }
};

Task<void> init_keyboard_monitor(CommandCall call);
Task<void> restart_keyboard_monitor(CommandCall call);
Task<void> pause_global_hotkeys(CommandCall call);
Task<void> resume_global_hotkeys(CommandCall call);
Task<void> start_hotkey_recording(CommandCall call);
Task<void> stop_hotkey_recording(CommandCall call);
Task<void> init_mouse_monitor(CommandCall call);
Task<void> update_mouse_config(CommandCall call, MouseConfigArgs args);
Task<void> stop_mouse_monitor(CommandCall call);

}  // namespace orvane::app::ipc
