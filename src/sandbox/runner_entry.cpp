/*
 * Checks the runner's command line position by position, closes inherited descriptors and hands
 * the command, the current directory and the workspace to run_assistant_sandbox_runner. The
 * outcome gives two answers: whether runner mode was asked for at all, and the code to exit with.
 */
#include "sandbox/runner_entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/system_error.h"

namespace orvane::sandbox {

namespace {

RunnerOutcome runner_failure(const std::string& message) {
  std::fprintf(stderr, "%s%s\n", kRunnerErrorPrefix, message.c_str());
  std::fflush(stderr);
  return {true, kRunnerFailureExitCode};
}

}  // namespace

RunnerOutcome sandbox_runner_main(const std::vector<std::string>& args, const SandboxHost& host) {
  // Tested before any descriptor is closed: without the flag the process may go on as the
  // application, which still needs what it has open.
  if (args.size() < 2 || args[1] != kSandboxRunnerFlag) return {false, 0};
  // Whatever the parent left open (a file outside the workspace, a socket)
  // must not reach the command.
  ::close_range(3, ~0u, 0);
  if (args.size() < 3 || args[2] != "--workspace") return runner_failure("missing --workspace");
  if (args.size() < 4) return runner_failure("missing workspace path");
  if (args.size() < 5 || args[4] != "--") return runner_failure("missing -- before command argv");
  // At least five arguments are certain here, so begin() + 5 is at most end(); exactly five give
  // an empty command, refused next.
  const std::vector<std::string> command(args.begin() + 5, args.end());
  if (command.empty()) return runner_failure("missing command argv");

  std::error_code ec;
  const std::filesystem::path current_dir = std::filesystem::current_path(ec);
  if (ec) return runner_failure("cannot resolve working directory: " + core::system_error_text(ec));

  const Result<int> exit_code = run_assistant_sandbox_runner(command, current_dir, args[3], host);
  if (!exit_code) return runner_failure(exit_code.error());
  return {true, *exit_code};
}

int sandbox_runner_program_main(const std::vector<std::string>& args) {
  // Unhandled means that the flag was missing, which this program has no other mode for.
  if (const RunnerOutcome outcome = sandbox_runner_main(args); outcome.handled) return outcome.exit_code;
  return runner_failure("missing " + std::string(kSandboxRunnerFlag)).exit_code;
}

}  // namespace orvane::sandbox
