#pragma once
// Bodies of the shell, window, platform and folder commands.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

// Stops the keyboard monitor, then ends the event loop with exit code 0.
platform::CommandTask quit_app(CommandCall call);
// The calling window's theme ("light", "dark", else the system's) and background colour.
platform::CommandTask set_app_theme(CommandCall call);
platform::CommandTask show_main_window(CommandCall call);
platform::CommandTask show_notification_window(CommandCall call);
platform::CommandTask hide_notification_window(CommandCall call);
platform::CommandTask hide_agent_log_window(CommandCall call);
// Take their boolean and change nothing on this desktop.
platform::CommandTask set_window_chrome_dim(CommandCall call);
platform::CommandTask set_dock_visibility(CommandCall call);

// The desktop asks for none of these permissions: fixed answers.
platform::CommandTask answer_true(CommandCall call);
platform::CommandTask answer_null(CommandCall call);
platform::CommandTask get_microphone_permission_status(CommandCall call);

platform::CommandTask open_log_dir(CommandCall call);
platform::CommandTask open_recordings_dir(CommandCall call);
platform::CommandTask open_recordings_parent_dir(CommandCall call);
platform::CommandTask open_screenshots_dir(CommandCall call);

Result<nlohmann::json> is_autostart(CommandCall& call);
Result<nlohmann::json> get_edition_info(CommandCall& call);
Result<nlohmann::json> get_current_deep_link_urls(CommandCall& call);

}  // namespace orvane::app::ipc
