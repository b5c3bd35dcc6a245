#pragma once
// The runner mode of the executable:
//   orvane --orvane-assistant-sandbox-runner --workspace <dir> -- <command> [args...]
// Usage and set-up errors print one "windows-acl-run: " line on standard
// error and end with 127; otherwise the command's exit code passes through.
// The agent's shell tool recognises runner failures by that prefix, so it is
// kept although this build does not use Windows ACLs.
#include <string>
#include <vector>

#include "app/sandbox/bubblewrap_runner.h"

namespace orvane::app::sandbox {

inline constexpr const char* kSandboxRunnerFlag = "--orvane-assistant-sandbox-runner";
inline constexpr const char* kRunnerErrorPrefix = "windows-acl-run: ";
inline constexpr int kRunnerFailureExitCode = 127;

struct RunnerOutcome {
  bool handled = false;  // false: not runner mode, nothing printed; start the application
  int exit_code = 0;
};

// `args`: the process arguments, program path first.
RunnerOutcome sandbox_runner_main(const std::vector<std::string>& args, const SandboxHost& host = {});

}  // namespace orvane::app::sandbox
