#include <cstdio>
#include <string>
#include <vector>

#include "app/sandbox/runner_entry.h"
#include "core/version.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // The runner mode ends the process before anything of the application exists.
  if (const auto runner = orvane::app::sandbox::sandbox_runner_main(args); runner.handled) return runner.exit_code;
  std::printf("%s %s: the desktop start-up sequence is not built yet; this build holds the core libraries.\n",
              orvane::kProductName, orvane::kAppVersion);
  return 0;
}
