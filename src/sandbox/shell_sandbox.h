#pragma once
// The application's side of a sandboxed shell command: starts the sandbox
// runner program with a cleared environment and piped output, keeps at most
// 10000 bytes of output, and classifies the outcome. It never falls back to
// running the command outside the sandbox: every failure is an error text.
// The caller bounds the run in time; abandoning the task (a timeout, an
// abort) kills the runner's whole process group, and the command with it.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::sandbox {

// Output budget of one run, for standard output and standard error together.
inline constexpr std::size_t kSandboxOutputLimit = 10000;
inline constexpr const char* kSandboxRunnerProgram = "orvane-sandbox-runner";

// The result of a run that got as far as an exit code.
struct SandboxOutput {
  std::string stdout_text;  // UTF-8, ill-formed sequences replaced by U+FFFD
  std::string stderr_text;
  std::int32_t exit_code = 0;  // the runner's, which is the command's unless the runner failed; 128 + signal when killed
  bool output_limit_exceeded = false;  // the runner was killed at the budget
  bool access_denied = false;          // the command failed and its standard error reports a denied access
};

// Exactly the variables the runner, and so the command, receive (the runner
// adds TMPDIR, TMP and TEMP); nothing of the application's own environment.
using SandboxEnvironment = std::map<std::string, std::string>;

// Runs `argv` (program first) in `working_dir` inside the sandbox that lets it
// write only to `workspace`. `runner_program` empty: the runner beside the
// application's own executable. Runs on a runtime task.
boost::asio::awaitable<Result<SandboxOutput>> run_assistant_shell_sandboxed(std::vector<std::string> argv,
                                                                            std::filesystem::path working_dir,
                                                                            std::filesystem::path workspace,
                                                                            SandboxEnvironment environment,
                                                                            std::filesystem::path runner_program = {});

// The runner beside the application's own executable.
Result<std::filesystem::path> bundled_sandbox_runner();

// The runner's command line: the program, the runner flag, "--workspace", the
// absolute workspace, "--", then `argv`.
std::vector<std::string> sandbox_runner_argv(const std::filesystem::path& runner_program,
                                             const std::vector<std::string>& argv,
                                             const std::filesystem::path& workspace);

// Whether a failed command's standard error tells of a denied access (ASCII
// case ignored): Windows' wordings, "permission denied", and the read-only
// file system this sandbox presents outside the workspace.
bool is_sandbox_access_denied(std::string_view text);

}  // namespace orvane::sandbox
