#include <string>
#include <vector>

#include "sandbox/runner_entry.h"
#include "app/startup/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // The runner mode ends the process before anything of the application exists.
  if (const auto runner = orvane::sandbox::sandbox_runner_main(args); runner.handled) return runner.exit_code;
  return orvane::app::startup::run(args);
}
