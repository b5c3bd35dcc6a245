/*
 * Starts the runner as a child process, collects its output within a byte budget and turns the way
 * it ended into an error or a SandboxOutput. The steps depend on their order: spawn, read, kill if
 * the budget was exceeded, wait, then classify. Classification needs both the exit code and
 * standard error, since a command may itself end with the code the runner uses for its own
 * failures.
 */
#include "sandbox/shell_sandbox.h"

#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/process/child_process.h"
#include "core/system_error.h"
#include "core/text.h"
#include "sandbox/runner_entry.h"

namespace orvane::sandbox {

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using asio::awaitable;

// The runner reports its own failures as "windows-acl-run: " lines with exit code 127.
bool reports_runner_failure(std::string_view stderr_text) {
  std::size_t start = 0;
  // An empty text gets one pass with an empty line. Without a final newline, end becomes the size
  // and start the size + 1, which ends the loop.
  while (start <= stderr_text.size()) {
    std::size_t end = stderr_text.find('\n', start);
    if (end == std::string_view::npos) end = stderr_text.size();
    std::string_view line = stderr_text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The words may stand anywhere in the line, not just at its start.
    if (core::ascii_lower(line).find(kRunnerErrorPrefix) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

Result<fs::path> bundled_sandbox_runner() {
  std::error_code ec;
  // The link names the running executable whatever the working directory or argv[0] say:
  // /opt/app/orvane leads to /opt/app/orvane-sandbox-runner.
  const fs::path own = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("Cannot locate the bundled Assistant sandbox runner: " + core::system_error_text(ec));
  return own.parent_path() / kSandboxRunnerProgram;
}

std::vector<std::string> sandbox_runner_argv(const fs::path& runner_program, const std::vector<std::string>& argv,
                                             const fs::path& workspace) {
  // The order must match the fixed positions that sandbox_runner_main checks. Each argument stays
  // an element of its own, so spaces and quotes in it need no escaping.
  std::vector<std::string> runner = {runner_program.string(), kSandboxRunnerFlag, "--workspace", workspace.string(),
                                     "--"};
  runner.insert(runner.end(), argv.begin(), argv.end());
  return runner;
}

bool is_sandbox_access_denied(std::string_view text) {
  const std::string lower = core::ascii_lower(text);
  // The phrases must be lower case, because they are compared with the lowered text.
  for (std::string_view words : {"access is denied", "access to the path", "permission denied", "read-only file system"}) {
    if (lower.find(words) != std::string::npos) return true;
  }
  return false;
}

awaitable<Result<SandboxOutput>> run_assistant_shell_sandboxed(std::vector<std::string> argv, fs::path working_dir,
                                                               fs::path workspace, SandboxEnvironment environment,
                                                               fs::path runner_program) {
  if (argv.empty()) co_return fail("Assistant Shell sandbox received an empty argv");
  std::error_code ec;
  // Resolved here, against the application's current directory, because the child starts in
  // working_dir: "proj" seen from /home/u must stay /home/u/proj even when the command runs in
  // /tmp.
  const fs::path absolute_workspace = fs::absolute(workspace, ec);
  if (ec) {
    co_return fail(fmt::format("Assistant Shell workspace is unavailable ({}): {}", workspace.string(),
                               core::system_error_text(ec)));
  }
  if (runner_program.empty()) {
    auto bundled = bundled_sandbox_runner();
    if (!bundled) co_return fail(bundled.error());
    runner_program = std::move(*bundled);
  }

  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  const core::process::ChildSpec launch{.argv = sandbox_runner_argv(runner_program, argv, absolute_workspace),
                                      .environment = std::move(entries),
                                      .working_dir = std::move(working_dir),
                                      .pipe_stdin = false};
  auto runner = core::process::ChildProcess::spawn(launch, co_await asio::this_coro::executor);
  if (!runner) co_return fail("Assistant Shell sandbox runner unavailable: " + core::system_error_text(runner.error()));

  auto capture = co_await core::process::read_output_within(*runner, kSandboxOutputLimit);
  if (!capture) co_return fail("Failed to read Assistant sandbox output: " + capture.error());
  SandboxOutput output;
  output.output_limit_exceeded = capture->exceeded;
  if (capture->exceeded) {
    // Past the budget the runner may still be running, and the wait below could then last as long
    // as the command does. The group is killed first so that the command goes with it.
    if (auto killed = runner->kill_group(); !killed) {
      co_return fail("Assistant sandbox output exceeded its limit and the process could not be terminated: " +
                     killed.error());
    }
  }
  // Waited for after a kill too, since the result needs an exit code in both cases.
  auto exit_code = co_await runner->wait();
  if (!exit_code) {
    co_return fail(std::string(capture->exceeded ? "Failed to wait for terminated Assistant sandbox process: "
                                                 : "Failed to wait for Assistant sandbox process: ") +
                   exit_code.error());
  }
  output.exit_code = *exit_code;
  output.stdout_text = core::lossy_utf8(capture->stdout_bytes);
  output.stderr_text = core::lossy_utf8(capture->stderr_bytes);

  // After a kill at the budget the exit code tells of that kill, not of the command, so neither
  // test below applies.
  if (output.exit_code != 0 && !output.output_limit_exceeded) {
    // A shell also ends with 127 for a command it cannot find. Without the runner's prefix on
    // standard error, that stays an ordinary result with its output.
    if (output.exit_code == kRunnerFailureExitCode && reports_runner_failure(output.stderr_text)) {
      co_return fail("Assistant Shell sandbox runner failed before executing the command: " +
                     std::string(core::trim_white_space(output.stderr_text)));
    }
    output.access_denied = is_sandbox_access_denied(output.stderr_text);
  }
  co_return output;
}

}  // namespace orvane::sandbox
