#include "support/app_environment.h"

#include <cstdlib>

namespace orvane::test {

std::vector<std::string> app_environment(const std::string& display, const std::filesystem::path& home) {
  std::vector<std::string> env = {"DISPLAY=" + display,
                                  "HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(),
                                  "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                  "PATH=/usr/bin:/bin",
                                  "ORVANE_LOG=debug",
                                  "ORVANE_THREAD_RULES=fail",
                                  "NO_COLOR=1",
                                  "WEBKIT_DISABLE_COMPOSITING_MODE=1",
                                  // The pages' console lines in the output: which onboarding step shows.
                                  "ORVANE_WEBVIEW_CONSOLE=1"};
  // The test run's session bus (scripts/test provides one); without it the
  // desktop libraries would autolaunch a bus that outlives the test.
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) env.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
  return env;
}

}  // namespace orvane::test
