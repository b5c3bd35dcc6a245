/*
 * Finds the per-user base folders from the environment, with a fallback below the home directory,
 * and builds the application's own paths on top of the configuration folder.
 */
#include "platform_linux/xdg_dirs.h"

#include <glib.h>

#include "platform/app_identity.h"
#include "platform/window_state.h"

namespace orvane::platform::linux_desktop {

namespace {

std::filesystem::path from_env(const char* name, const char* fallback_below_home) {
  const char* configured = g_getenv(name);
  // An empty value is not absolute either, so it takes the fallback too.
  if (configured != nullptr && std::filesystem::path(configured).is_absolute()) return configured;
  return std::filesystem::path(g_get_home_dir()) / fallback_below_home;
}

}  // namespace

std::filesystem::path xdg_config_home() { return from_env("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path xdg_data_home() { return from_env("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path app_config_folder() { return xdg_config_home() / kAppIdentifier; }
std::filesystem::path default_window_state_file() { return app_config_folder() / kWindowStateFileName; }

}  // namespace orvane::platform::linux_desktop
