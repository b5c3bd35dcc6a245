#pragma once
// Bodies of the shell, window, platform and folder commands.
#include <optional>
#include <string>
#include <vector>

#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

struct ThemeArgs {
  std::string theme;  // "system", "light" or "dark"
  static constexpr auto fields() { return std::tuple{arg_field("theme", &ThemeArgs::theme)}; }
};
struct NotificationArgs {
  std::string notification_type;
  std::optional<std::string> device_name;
  static constexpr auto fields() {
    return std::tuple{arg_field("notificationType", &NotificationArgs::notification_type),
                      arg_field("deviceName", &NotificationArgs::device_name)};
  }
};
struct FitArgs {
  double height = 0;  // logical pixels
  static constexpr auto fields() { return std::tuple{arg_field("height", &FitArgs::height)}; }
};
struct PassKeyArgs {
  std::string text;
  static constexpr auto fields() { return std::tuple{arg_field("text", &PassKeyArgs::text)}; }
};
struct DimArgs {
  bool dim = false;
  static constexpr auto fields() { return std::tuple{arg_field("dim", &DimArgs::dim)}; }
};
struct DockArgs {
  bool show = false;
  static constexpr auto fields() { return std::tuple{arg_field("show", &DockArgs::show)}; }
};

boundary::Shape microphone_permission_shape();
using MicrophonePermission = Shaped<microphone_permission_shape>;
// The edition's names, links and capabilities (app/shell/edition_info.h).
boundary::Shape edition_info_shape();
using EditionInfo = Shaped<edition_info_shape>;

// Stops the keyboard monitor, then ends the event loop with exit code 0.
Task<void> quit_app(CommandCall call);
// The calling window's theme ("light", "dark", else the system's) and background colour.
Task<void> set_app_theme(CommandCall call, ThemeArgs args);
Task<void> show_main_window(CommandCall call);
Task<void> show_notification_window(CommandCall call, NotificationArgs args);
Task<void> hide_notification_window(CommandCall call);
// The approval card's window to the height of what it shows.
Task<void> fit_notification_window(CommandCall call, FitArgs args);
// What the user typed into the approval card, given on to the window they were typing in.
Task<void> pass_key_on(CommandCall call, PassKeyArgs args);
Task<void> hide_agent_log_window(CommandCall call);
// Take their boolean and change nothing on this desktop.
Task<void> set_window_chrome_dim(CommandCall call, DimArgs args);
Task<void> set_dock_visibility(CommandCall call, DockArgs args);

// The desktop asks for none of these permissions: fixed answers.
Task<bool> answer_true(CommandCall call);
Task<void> answer_null(CommandCall call);
Task<Answer<MicrophonePermission>> get_microphone_permission_status(CommandCall call);

Task<void> open_log_dir(CommandCall call);
Task<void> open_recordings_dir(CommandCall call);
Task<void> open_recordings_parent_dir(CommandCall call);
Task<void> open_screenshots_dir(CommandCall call);

Result<bool> is_autostart(CommandCall& call);
Result<Answer<EditionInfo>> get_edition_info(CommandCall& call);
Result<std::vector<std::string>> get_current_deep_link_urls(CommandCall& call);

}  // namespace orvane::app::ipc
