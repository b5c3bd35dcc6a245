/*
 * Runs a program with its input on one pipe and its output and errors together on another. A
 * reader thread empties the output pipe into pending_, so the program does not block on a full
 * pipe while the test is busy elsewhere; the calls the test makes move pending_ into output_.
 * mutex_ guards pending_ and closed_, while the reader thread leaves output_ alone. stop() ends
 * and reaps the program, and the destructor kills one still running before it ends the reader.
 */
#include "support/running_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "support/child_process.h"
#include "support/exec_arguments.h"
#include "support/time_scale.h"

namespace orvane::test {

RunningChild::RunningChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int pipe_fds[2];
  int input_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  if (::pipe2(input_fds, O_CLOEXEC) != 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  // Built before the fork: when the process has other threads, the child may make only
  // async-signal-safe calls until execve, which rules out allocating memory.
  ExecArguments exec(argv, env);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(input_fds[0], STDIN_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::execve(exec.argv()[0], exec.argv(), exec.envp());
    ::_exit(126);
  }
  ::close(pipe_fds[1]);
  ::close(input_fds[0]);
  out_ = pipe_fds[0];
  in_ = input_fds[1];
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  if (pid_ > 0 && wake_ >= 0) {
    closed_ = false;
    reader_ = std::thread([this] { read_pipe(); });
  }
}

void RunningChild::read_pipe() {
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before the output, so the destructor can end the loop even while a grandchild keeps
    // writing.
    if (fds[1].revents != 0) break;
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    pending_.append(buffer, static_cast<std::size_t>(n));
    arrived_.notify_all();
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  arrived_.notify_all();
}

void RunningChild::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

RunningChild::~RunningChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A program's children can hold the pipe open after it ended: the reader is told to stop.
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    // The thread polls wake_ and out_, so it must have ended before they are closed.
    reader_.join();
  }
  if (wake_ >= 0) ::close(wake_);
  if (out_ >= 0) ::close(out_);
  close_input();
}

// True when new bytes reached output_. Bytes left in pending_ are still handed over after the pipe
// closed; false means the time ran out or nothing more will come.
bool RunningChild::read_some(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, limit, [this] { return !pending_.empty() || closed_; });
  if (pending_.empty()) return false;
  output_ += pending_;
  pending_.clear();
  return true;
}

const std::string& RunningChild::output() const {
  std::lock_guard lock(mutex_);
  output_ += pending_;
  pending_.clear();
  return output_;
}

bool RunningChild::wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
  return wait_for_output(text, 1, limit);
}

bool RunningChild::wait_for_output(const std::string& text, std::size_t times, std::chrono::milliseconds limit) {
  auto count = [&] {
    std::size_t found = 0;
    // The search resumes one character after each match, so overlaps count: "aa" is found twice in
    // "aaa".
    for (auto at = output_.find(text); at != std::string::npos && found < times; at = output_.find(text, at + 1))
      ++found;
    return found;
  };
  const auto deadline = deadline_after(limit);
  while (count() < times) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_some(left)) return count() >= times;
  }
  return true;
}

bool RunningChild::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    bool open = false;
    {
      std::lock_guard lock(mutex_);
      open = !closed_;
    }
    // Waits in slices of at most 100 ms, so done() is asked again even without new output. Once
    // the pipe is closed read_some() returns at once, and the 20 ms pause keeps the loop from
    // spinning.
    if (!read_some(std::min(left, std::chrono::milliseconds(100))) && !open) ::poll(nullptr, 0, 20);
  }
  return true;
}

int RunningChild::stop(int signal_number, std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal_number);
  const auto deadline = deadline_after(limit);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // gdb attaches to a live process, so this comes before SIGKILL.
      append_thread_stacks();
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    if (!read_some(std::chrono::milliseconds(50))) ::poll(nullptr, 0, 20);
  }
  // What it wrote last, read by now or soon (a child of its own may go on writing).
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
       std::chrono::steady_clock::now() < until && read_some(std::chrono::milliseconds(50));) {
  }
  // The process is reaped and its number may be reused: -1 keeps the destructor from killing a
  // stranger, and makes a second stop() return -1.
  pid_ = -1;
  // A program that exits with 3 gives 3; one ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A program that does not end when asked has a thread stuck somewhere: its stacks
// go into the output the failing test prints.
void RunningChild::append_thread_stacks() {
  const auto dump = run_child({"/usr/bin/gdb", "-p", std::to_string(pid_), "-batch", "-nx", "-ex", "thread apply all bt"});
  output();
  output_ += "\n--- threads of the program that did not end ---\n" + dump.out + dump.err;
}

}  // namespace orvane::test
