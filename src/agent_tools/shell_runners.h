#pragma once
// What every run of the shell tool shares: bash's argument list, the
// commands' environments, and the host run of an approved chat escalation.
// The sandboxed runs start the same argument list through the sandbox runner.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "sandbox/shell_sandbox.h"

namespace orvane::agent {

inline constexpr const char* kShellProgram = "/bin/bash";
inline constexpr const char* kDefaultShellPath = "/usr/local/bin:/usr/bin:/bin";
// Output kept of one host run, standard output and standard error together.
inline constexpr std::size_t kShellCaptureLimit = 10000;

// "/bin/bash" "--noprofile" "--norc" "-c" <command>, or
// "bash is unavailable at /bin/bash".
Result<std::vector<std::string>> bash_argv(const std::string& command);

// An unapproved command's environment, read now from the application's:
// only PATH (or the default), HOME, USER, LOGNAME, LANG, LANGUAGE, the
// locale's LC_ variables, TERM, TZ, the XDG base folders and CODEX_HOME, with
// a UTF-8 character locale. The sandbox sets its own TMPDIR, TMP and TEMP.
sandbox::SandboxEnvironment build_shell_child_environment();

// The environment of a command the user approved to run on the host: the
// application's own (the desktop session's display, bus and SSH agent
// included) without the variables that inject code or carry a credential
// (is_blocked_env_var, is_secret_env_var), each proxy address without its
// user name and password, with a PATH and a UTF-8 character locale.
sandbox::SandboxEnvironment build_approved_host_environment();

// Runs the command on the host in `working_dir`, keeping at most 10,000 bytes
// of output and killing the command's process group when it prints more.
// The text of a completed run (whatever its exit code), or an error text.
// Abandoning the task kills the process group. Runs on a runtime task.
boost::asio::awaitable<Result<std::string>> run_shell_command_captured(std::string command,
                                                                       std::filesystem::path working_dir);

}  // namespace orvane::agent
