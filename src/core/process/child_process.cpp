/*
 * Starts a program with posix_spawn, reads its output through asio and follows it until it is
 * reaped. The spawn step prepares descriptors, environment and signal state, then moves the
 * parent's pipe ends into a State that owns them beside the pid. Waiting for the end sets the
 * State's reaped flag, and the State's destructor reads that flag to decide whether the process
 * group must still be killed. Capturing output neither reaps nor kills, so a caller still waits
 * for the child or drops it afterwards.
 */
#include "core/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "core/runtime/runtime.h"
#include "core/system_error.h"

namespace orvane::core::process {

namespace child_process {

namespace asio = boost::asio;
using asio::posix::stream_descriptor;

// An exit with 3 gives 3; a death by SIGKILL (9) gives 128 + 9 = 137. The waits here ask for ended
// children only, so a status that is no exit is a signal.
int exit_code_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Both ends of a pipe, closed unless taken.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    // -1 marks an end that was never opened or that std::exchange has handed on.
    for (int fd : {read, write}) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool open() {
    int fds[2];
    // Close-on-exec is set as the pipe is made, so a child started by another thread at that
    // moment cannot inherit a write end and hold back the end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// A child that ends before reading its input would otherwise end this whole
// process with SIGPIPE at the next write to it; ignored, that write fails with
// EPIPE and the caller reports it. Every child starts with all signals at
// their defaults (below), so none inherits the ignoring.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace child_process

struct ChildProcess::State {
  pid_t pid = -1;
  // Once the child is reaped its pid may be given to another process, so the destructor must no
  // longer signal it.
  bool reaped = false;
  child_process::stream_descriptor out;
  child_process::stream_descriptor err;
  // Resetting this closes the write end, which the child reads as the end of its input.
  std::optional<child_process::stream_descriptor> in;

  State(pid_t child, const boost::asio::any_io_executor& executor, int out_fd, int err_fd)
      : pid(child), out(executor, out_fd), err(executor, err_fd) {}

  ~State() {
    if (reaped) return;
    ::kill(-pid, SIGKILL);
    // 0 means the child is still dying; anything else means it was reaped just now or there is
    // nothing to wait for.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
    // Dying takes a moment; reap it off the runtime's workers.
    auto reap = [child = pid] { ::waitpid(child, nullptr, 0); };
    // The task holds a copy of the pid because this State is gone by the time the pool runs it.
    // Without a runtime the wait blocks the current thread.
    if (auto* runtime = runtime::Runtime::current()) {
      runtime->blocking_pool().submit(reap);
    } else {
      reap();
    }
  }
};

std::expected<ChildProcess, std::error_code> ChildProcess::spawn(const ChildSpec& launch,
                                                                const boost::asio::any_io_executor& executor) {
  using namespace child_process;
  const auto system_error = [](int code) { return std::unexpected(std::error_code(code, std::system_category())); };
  if (launch.argv.empty()) return system_error(EINVAL);
  if (launch.pipe_stdin) ignore_broken_pipes();
  Pipe out, err, in;
  if (!out.open() || !err.open() || (launch.pipe_stdin && !in.open())) return system_error(errno);

  // The pointer arrays refer into launch.argv and this copy, so neither may change before
  // posix_spawn returns.
  std::vector<std::string> environment = launch.environment;
  std::vector<char*> c_args, c_env;
  for (const auto& arg : launch.argv) c_args.push_back(const_cast<char*>(arg.c_str()));
  c_args.push_back(nullptr);
  for (auto& entry : environment) c_env.push_back(entry.data());
  c_env.push_back(nullptr);

  SpawnSetup setup;
  // This runs in the child before the exec, so a relative program path is resolved from
  // working_dir.
  if (!launch.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, launch.working_dir.c_str());
  if (launch.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&setup.actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // The copies made by dup2 lose close-on-exec and so survive the exec, unlike the pipe ends they
  // come from.
  posix_spawn_file_actions_adddup2(&setup.actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err.write, STDERR_FILENO);
  // Actions run in the order added: this must follow the dup2 calls, whose source descriptors it
  // closes.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t all_signals, no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
  // A signal mask outlives an exec; a signal blocked in the calling thread would otherwise stay
  // blocked in the child.
  posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  // The two signal sets count only with their flags here. SETSID makes the child's pid its group
  // id too, which the kills of -pid rely on.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, c_args[0], &setup.actions, &setup.attributes, c_args.data(), c_env.data());
  // posix_spawn returns its error number, so errno is not consulted.
  if (spawned != 0) return system_error(spawned);

  // Leaving -1 behind passes ownership to the stream descriptors; otherwise the Pipe destructors
  // would close the same numbers again.
  auto state = std::make_unique<State>(pid, executor, std::exchange(out.read, -1), std::exchange(err.read, -1));
  // The output is read with plain read calls after a wait; should nothing be there after all, they
  // must return EAGAIN, not block a worker.
  state->out.non_blocking(true);
  state->err.non_blocking(true);
  if (launch.pipe_stdin) state->in.emplace(executor, std::exchange(in.write, -1));
  // Our copies of the child's ends would keep its pipes open after it ends.
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete State to
// delete it. A moved-from child has no State, so the accessors must not be called on it.
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::pid() const { return state_->pid; }
boost::asio::posix::stream_descriptor& ChildProcess::stdout_pipe() { return state_->out; }
boost::asio::posix::stream_descriptor& ChildProcess::stderr_pipe() { return state_->err; }
boost::asio::posix::stream_descriptor& ChildProcess::stdin_pipe() { return *state_->in; }
void ChildProcess::close_stdin() { state_->in.reset(); }

Result<void> ChildProcess::kill_group() {
  // The signal reaps nothing: the child must still be waited for or dropped.
  if (::kill(-state_->pid, SIGKILL) != 0 && errno != ESRCH) return fail(core::system_error_text(errno));
  return {};
}

boost::asio::awaitable<Result<int>> ChildProcess::wait() {
  namespace asio = boost::asio;
  // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++; the system call is the same.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state_->pid, 0));
  if (pidfd < 0) co_return fail(core::system_error_text(errno));
  // A pidfd turns readable when its process ends, so the wait holds no thread. The stream
  // descriptor closes it when the coroutine ends.
  child_process::stream_descriptor exited(co_await asio::this_coro::executor, pidfd);
  co_await exited.async_wait(child_process::stream_descriptor::wait_read, asio::use_awaitable);
  int status = 0;
  // The child has ended by now, so WNOHANG returns at once. A result of 0 sets no errno, hence the
  // ECHILD below.
  const pid_t waited = ::waitpid(state_->pid, &status, WNOHANG);
  if (waited != state_->pid) co_return fail(core::system_error_text(waited < 0 ? errno : ECHILD));
  // Set only after a successful reap; after a failed wait the destructor still kills and reaps.
  state_->reaped = true;
  co_return child_process::exit_code_of(status);
}

boost::asio::awaitable<Result<CapturedOutput>> read_output_within(ChildProcess& child, std::size_t budget) {
  namespace asio = boost::asio;
  using namespace asio::experimental::awaitable_operators;
  using child_process::stream_descriptor;
  std::array<stream_descriptor*, 2> pipes{&child.stdout_pipe(), &child.stderr_pipe()};
  std::array<bool, 2> open{true, true};
  CapturedOutput captured;
  std::array<std::string*, 2> kept{&captured.stdout_bytes, &captured.stderr_bytes};
  std::size_t total = 0;
  std::array<char, 4096> buffer;
  while ((open[0] || open[1]) && !captured.exceeded) {
    std::size_t ready = open[0] ? 0 : 1;
    // The first wait to finish cancels the other. Since both only wait and read nothing, no bytes
    // are lost with the cancelled one.
    if (open[0] && open[1]) {
      const auto which = co_await (pipes[0]->async_wait(stream_descriptor::wait_read, asio::use_awaitable) ||
                                   pipes[1]->async_wait(stream_descriptor::wait_read, asio::use_awaitable));
      ready = which.index();
    } else {
      co_await pipes[ready]->async_wait(stream_descriptor::wait_read, asio::use_awaitable);
    }
    const ssize_t n = ::read(pipes[ready]->native_handle(), buffer.data(), buffer.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) co_return fail(core::system_error_text(errno));
    // End of file comes only when the last write end is closed, including copies held by processes
    // the child started.
    if (n == 0) {
      open[ready] = false;
      continue;
    }
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    // With a budget of 5000 and 4096 kept, a chunk of 1000 adds 904 and sets exceeded. Output of
    // exactly 5000 does not. The total never passes the budget, so the subtraction cannot wrap.
    const std::size_t keep = std::min(budget - total, chunk.size());
    kept[ready]->append(chunk.substr(0, keep));
    total += keep;
    if (chunk.size() > keep) captured.exceeded = true;
  }
  co_return captured;
}

}  // namespace orvane::core::process
