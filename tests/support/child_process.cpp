/*
 * Starts a program with its stdout and stderr on two pipes and drains both in one poll loop, which
 * also watches a pidfd for the program's end. Until that end the hang guard sets the deadline;
 * after it the held-streams limit does, so a background process that keeps a pipe open cannot
 * stall the caller. The exit status is collected in the loop or, failing that, after it.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "support/exec_arguments.h"

namespace orvane::test {
namespace child_process {

using Clock = std::chrono::steady_clock;

// A guard against a program that never ends, not a guess at how long one takes.
constexpr std::chrono::minutes kHangGuard{10};

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace child_process

ChildResult run_child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                      const std::vector<std::string>& env, std::chrono::milliseconds held_streams_limit) {
  using child_process::Clock;
  int out[2], err[2];
  // O_CLOEXEC closes the original pipe ends at exec. The copies dup2 makes do not carry the flag,
  // so the program keeps just its stdout and stderr.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  ExecArguments exec(argv, env);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (env.empty()) {
      ::execv(exec.argv()[0], exec.argv());
    } else {
      ::execve(exec.argv()[0], exec.argv(), exec.envp());
    }
    ::_exit(126);
  }
  ::close(out[1]);
  ::close(err[1]);
  // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++; the system call is the same.
  const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  ChildResult result;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {exited, POLLIN, 0}};
  const auto hang_deadline = Clock::now() + child_process::kHangGuard;
  std::optional<Clock::time_point> held_deadline;
  int status = 0;
  bool reaped = false;
  // A pidfd stays readable once the process has ended, so its slot becomes -1, which poll ignores.
  // Otherwise every poll would return at once and move held_deadline forward.
  auto reap = [&] {
    if (!reaped && ::waitpid(pid, &status, 0) == pid) reaped = true;
    held_deadline = Clock::now() + held_streams_limit;
    fds[2].fd = -1;
  };
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const auto deadline = held_deadline.value_or(hang_deadline);
    const int ready = ::poll(fds, 3, child_process::milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (held_deadline) {
        result.streams_closed = false;
        break;
      }
      result.hung = true;
      ::kill(pid, SIGKILL);
      reap();
      continue;
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) reap();
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // Zero is end of file, which comes when the last holder of the write end has closed it.
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  if (exited >= 0) ::close(exited);
  if (!reaped) ::waitpid(pid, &status, 0);
  // A program killed at the hang guard by SIGKILL (9) gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace orvane::test
