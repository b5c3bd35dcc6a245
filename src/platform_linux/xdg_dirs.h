#pragma once
// Per-user folders of a freedesktop desktop.
#include <filesystem>

namespace orvane::platform::linux_desktop {

// $XDG_CONFIG_HOME, or ~/.config when that is unset or not absolute.
std::filesystem::path xdg_config_home();
// $XDG_DATA_HOME, or ~/.local/share when that is unset or not absolute.
std::filesystem::path xdg_data_home();
// The desktop's per-application configuration folder: <config home>/<application identifier>.
std::filesystem::path app_config_folder();
// ".window-state.json" in the per-application configuration folder.
std::filesystem::path default_window_state_file();

}  // namespace orvane::platform::linux_desktop
