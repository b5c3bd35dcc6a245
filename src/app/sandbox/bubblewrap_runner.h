#pragma once
// The body of the executable's sandbox-runner mode: runs one command so that
// it can read what the user can read but write only inside its workspace and
// a private temporary folder, without network, in its own PID namespace that
// ends with the runner. Built on bubblewrap; there is no unsandboxed fallback.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::app::sandbox {

// What the runner needs from its surroundings; tests point it elsewhere.
struct SandboxHost {
  std::filesystem::path bwrap;     // empty: looked up in PATH, then /usr/bin and /bin
  std::filesystem::path temp_root; // empty: $TMPDIR, else /tmp
};

// Runs `argv` (program first) in `current_dir` and returns its exit code (a
// signal death counts as 128 + signal), or the runner's own error text.
// Blocks until the command and everything it started have ended.
Result<int> run_assistant_sandbox_runner(const std::vector<std::string>& argv,
                                         const std::filesystem::path& current_dir, const std::string& workspace,
                                         const SandboxHost& host = {});

// The bubblewrap argument vector for one run (without the bwrap program itself).
std::vector<std::string> bubblewrap_arguments(const std::filesystem::path& workspace,
                                              const std::filesystem::path& private_temp,
                                              const std::filesystem::path& current_dir,
                                              const std::vector<std::string>& argv, int status_fd);

}  // namespace orvane::app::sandbox
