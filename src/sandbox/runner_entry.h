#pragma once
// The runner mode of the executable:
//   orvane --orvane-assistant-sandbox-runner --workspace <dir> -- <command> [args...]
// It is also the whole of the small orvane-sandbox-runner program, which the
// application starts so that a sandboxed command does not pay for loading
// the desktop libraries. Usage and set-up errors print one
// "windows-acl-run: " line on standard error and end with 127; otherwise the
// command's exit code passes through.
// The agent's shell tool recognises runner failures by that prefix, so it is
// kept although this build does not use Windows ACLs.
#include <string>
#include <vector>

#include "sandbox/bubblewrap_runner.h"

namespace orvane::sandbox {

inline constexpr const char* kSandboxRunnerFlag = "--orvane-assistant-sandbox-runner";
inline constexpr const char* kRunnerErrorPrefix = "windows-acl-run: ";
inline constexpr int kRunnerFailureExitCode = 127;

struct RunnerOutcome {
  bool handled = false;  // false: not runner mode, nothing printed; start the application
  int exit_code = 0;
};

// `args`: the process arguments, program path first.
RunnerOutcome sandbox_runner_main(const std::vector<std::string>& args, const SandboxHost& host = {});

// The small runner program's entry: the same, with a missing flag as a usage error.
int sandbox_runner_program_main(const std::vector<std::string>& args);

}  // namespace orvane::sandbox
