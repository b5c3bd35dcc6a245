#include "support/app_environment.h"

#include <cstdlib>

namespace orvane::test {

std::vector<std::string> app_environment(const std::string& display, const std::filesystem::path& home, WebDrawing drawing) {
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
                                  // The pages' console lines in the output: which onboarding step shows.
                                  "ORVANE_WEBVIEW_CONSOLE=1"};
  if (drawing == WebDrawing::kWithoutCompositing) env.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
  // The test's session bus (support/x_display.h sees to one). The test's
  // sanitizer settings (the leak suppressions CTest gives it) hold for the
  // executable it starts too.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

}  // namespace orvane::test
