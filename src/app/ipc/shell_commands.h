#pragma once
// Bodies of the shell, window, platform and folder commands.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

// Stops the keyboard monitor, then ends the event loop with exit code 0.
boost::asio::awaitable<Result<nlohmann::json>> quit_app(CommandCall call);
// The calling window's theme ("light", "dark", else the system's) and background colour.
boost::asio::awaitable<Result<nlohmann::json>> set_app_theme(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> show_main_window(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> show_notification_window(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> hide_notification_window(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> hide_agent_log_window(CommandCall call);
// Take their boolean and change nothing on this desktop.
boost::asio::awaitable<Result<nlohmann::json>> set_window_chrome_dim(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> set_dock_visibility(CommandCall call);

// The desktop asks for none of these permissions: fixed answers.
boost::asio::awaitable<Result<nlohmann::json>> answer_true(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> answer_null(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_microphone_permission_status(CommandCall call);

boost::asio::awaitable<Result<nlohmann::json>> open_log_dir(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_recordings_dir(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_recordings_parent_dir(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_screenshots_dir(CommandCall call);

Result<nlohmann::json> is_autostart(CommandCall& call);
Result<nlohmann::json> get_edition_info(CommandCall& call);
Result<nlohmann::json> get_current_deep_link_urls(CommandCall& call);

}  // namespace orvane::app::ipc
