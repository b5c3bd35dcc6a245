#pragma once
// Command entries of the keyboard monitor, the hotkey capture of the settings
// page and the mouse monitor.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> init_keyboard_monitor(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> restart_keyboard_monitor(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> pause_global_hotkeys(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> resume_global_hotkeys(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> start_hotkey_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> stop_hotkey_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> init_mouse_monitor(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> update_mouse_config(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> stop_mouse_monitor(CommandCall call);

}  // namespace orvane::app::ipc
