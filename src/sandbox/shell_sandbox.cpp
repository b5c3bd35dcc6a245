#include "sandbox/shell_sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "core/runtime/runtime.h"
#include "core/system_error.h"
#include "core/text.h"
#include "sandbox/runner_entry.h"

namespace orvane::sandbox {

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using asio::awaitable;
using asio::posix::stream_descriptor;
using namespace asio::experimental::awaitable_operators;

constexpr std::size_t kReadSize = 4096;

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower;
}

// The runner reports its own failures as "windows-acl-run: " lines with exit code 127.
bool reports_runner_failure(std::string_view stderr_text) {
  std::size_t start = 0;
  while (start <= stderr_text.size()) {
    std::size_t end = stderr_text.find('\n', start);
    if (end == std::string_view::npos) end = stderr_text.size();
    std::string_view line = stderr_text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (ascii_lower(line).find(kRunnerErrorPrefix) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

int exit_code_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The runner process, leader of its own process group. Until it has been
// waited for, leaving the scope (an abandoned run) kills the whole group.
class RunnerChild {
 public:
  explicit RunnerChild(pid_t pid) : pid_(pid) {}
  RunnerChild(const RunnerChild&) = delete;
  RunnerChild& operator=(const RunnerChild&) = delete;
  ~RunnerChild() {
    if (reaped_) return;
    (void)terminate();
    if (::waitpid(pid_, nullptr, WNOHANG) != 0) return;
    // Dying takes a moment; reap it off the runtime's workers.
    auto reap = [pid = pid_] { ::waitpid(pid, nullptr, 0); };
    if (auto* runtime = core::runtime::Runtime::current()) {
      runtime->blocking_pool().submit(reap);
    } else {
      reap();
    }
  }

  Result<void> terminate() {
    if (::kill(-pid_, SIGKILL) != 0 && errno != ESRCH) return fail(core::system_error_text(errno));
    return {};
  }

  // Waits without blocking a worker: the process's pidfd turns readable when it ends.
  awaitable<Result<int>> wait() {
    // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++; the system call is the same.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) co_return fail(core::system_error_text(errno));
    stream_descriptor exited(co_await asio::this_coro::executor, pidfd);
    co_await exited.async_wait(stream_descriptor::wait_read, asio::use_awaitable);
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
    if (waited != pid_) co_return fail(core::system_error_text(waited < 0 ? errno : ECHILD));
    reaped_ = true;
    co_return exit_code_of(status);
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

struct OutputPipes {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  ~OutputPipes() {
    for (int fd : {out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

// Starts the runner: its own process group, the given directory and
// environment only, standard input from /dev/null, no other descriptors.
Result<pid_t> spawn_runner(const std::vector<std::string>& runner_argv, const fs::path& working_dir,
                           const SandboxEnvironment& environment, const OutputPipes& pipes) {
  std::vector<std::string> env_entries;
  for (const auto& [name, value] : environment) env_entries.push_back(name + "=" + value);
  std::vector<char*> c_args, c_env;
  for (const auto& arg : runner_argv) c_args.push_back(const_cast<char*>(arg.c_str()));
  c_args.push_back(nullptr);
  for (auto& entry : env_entries) c_env.push_back(entry.data());
  c_env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipes.out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t all_signals, no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, c_args[0], &actions, &attributes, c_args.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return fail(core::system_error_text(spawned));
  return pid;
}

// What was kept of both streams; the budget is shared.
struct Capture {
  std::array<std::string, 2> streams;  // standard output, standard error
  std::size_t kept = 0;
  bool exceeded = false;

  void take(std::size_t stream, std::string_view chunk) {
    const std::size_t room = kSandboxOutputLimit - kept;
    const std::size_t keep = std::min(room, chunk.size());
    streams[stream].append(chunk.substr(0, keep));
    kept += keep;
    if (chunk.size() > room) exceeded = true;
  }
};

// Reads both pipes (taking them over) within this task until both end or the budget is spent.
awaitable<Result<Capture>> read_outputs(int out_fd, int err_fd) {
  auto executor = co_await asio::this_coro::executor;
  std::array<stream_descriptor, 2> pipes{stream_descriptor(executor, out_fd), stream_descriptor(executor, err_fd)};
  std::array<bool, 2> open{true, true};
  for (auto& pipe : pipes) pipe.non_blocking(true);
  Capture capture;
  std::array<char, kReadSize> buffer;
  while ((open[0] || open[1]) && !capture.exceeded) {
    std::size_t ready = open[0] ? 0 : 1;
    if (open[0] && open[1]) {
      const auto which = co_await (pipes[0].async_wait(stream_descriptor::wait_read, asio::use_awaitable) ||
                                   pipes[1].async_wait(stream_descriptor::wait_read, asio::use_awaitable));
      ready = which.index();
    } else {
      co_await pipes[ready].async_wait(stream_descriptor::wait_read, asio::use_awaitable);
    }
    const ssize_t n = ::read(pipes[ready].native_handle(), buffer.data(), buffer.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) co_return fail("Failed to read Assistant sandbox output: " + core::system_error_text(errno));
    if (n == 0) {
      open[ready] = false;
      continue;
    }
    capture.take(ready, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  co_return capture;
}

}  // namespace

Result<fs::path> bundled_sandbox_runner() {
  std::error_code ec;
  const fs::path own = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("Cannot locate the bundled Assistant sandbox runner: " + core::system_error_text(ec));
  return own.parent_path() / kSandboxRunnerProgram;
}

std::vector<std::string> sandbox_runner_argv(const fs::path& runner_program, const std::vector<std::string>& argv,
                                             const fs::path& workspace) {
  std::vector<std::string> runner = {runner_program.string(), kSandboxRunnerFlag, "--workspace", workspace.string(),
                                     "--"};
  runner.insert(runner.end(), argv.begin(), argv.end());
  return runner;
}

bool is_sandbox_access_denied(std::string_view text) {
  const std::string lower = ascii_lower(text);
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

  OutputPipes pipes;
  if (::pipe2(pipes.out, O_CLOEXEC) != 0 || ::pipe2(pipes.err, O_CLOEXEC) != 0) {
    co_return fail("Assistant Shell sandbox runner unavailable: " + core::system_error_text(errno));
  }
  auto pid = spawn_runner(sandbox_runner_argv(runner_program, argv, absolute_workspace), working_dir, environment, pipes);
  if (!pid) co_return fail("Assistant Shell sandbox runner unavailable: " + pid.error());
  RunnerChild runner(*pid);
  // Our copies of the write ends would keep the pipes open after the runner ends.
  for (int* fd : {&pipes.out[1], &pipes.err[1]}) {
    ::close(*fd);
    *fd = -1;
  }

  auto capture = co_await read_outputs(std::exchange(pipes.out[0], -1), std::exchange(pipes.err[0], -1));
  if (!capture) co_return fail(capture.error());
  SandboxOutput output;
  output.output_limit_exceeded = capture->exceeded;
  if (capture->exceeded) {
    if (auto killed = runner.terminate(); !killed) {
      co_return fail("Assistant sandbox output exceeded its limit and the process could not be terminated: " +
                     killed.error());
    }
  }
  auto exit_code = co_await runner.wait();
  if (!exit_code) {
    co_return fail(std::string(capture->exceeded ? "Failed to wait for terminated Assistant sandbox process: "
                                                 : "Failed to wait for Assistant sandbox process: ") +
                   exit_code.error());
  }
  output.exit_code = *exit_code;
  output.stdout_text = core::lossy_utf8(capture->streams[0]);
  output.stderr_text = core::lossy_utf8(capture->streams[1]);

  if (output.exit_code != 0 && !output.output_limit_exceeded) {
    if (output.exit_code == kRunnerFailureExitCode && reports_runner_failure(output.stderr_text)) {
      co_return fail("Assistant Shell sandbox runner failed before executing the command: " +
                     std::string(core::trim_white_space(output.stderr_text)));
    }
    output.access_denied = is_sandbox_access_denied(output.stderr_text);
  }
  co_return output;
}

}  // namespace orvane::sandbox
