#pragma once
// A child program of this many-threaded process. It starts through
// posix_spawn, so nothing of ours runs between the fork and the exec (a child
// of a fork-based spawn could stall on a lock another thread held at the
// fork), as the leader of a new session: its process group holds whatever it
// starts. It receives exactly the given environment and folder, standard
// input from /dev/null or a pipe, and no other descriptor of ours; its output
// arrives on pipes the runtime reads without blocking a worker.
//
// Until it has been waited for, dropping it (a scope left early, an aborted
// task, a time-out) kills its whole process group and reaps it off the
// runtime's workers, so an abandoned run leaves no process behind.
// One task owns a child and uses it.
#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace orvane::core::process {

struct ChildSpec {
  std::vector<std::string> argv;         // program first, by its path (no PATH lookup)
  std::vector<std::string> environment;  // "NAME=value": all the child receives
  std::filesystem::path working_dir;     // empty: ours
  bool pipe_stdin = false;               // false: standard input reads /dev/null
};

class ChildProcess {
 public:
  // Starts the child; its pipes run on `executor`. The error is the system's
  // (a missing program is ENOENT, one we may not run EACCES).
  static std::expected<ChildProcess, std::error_code> spawn(const ChildSpec& launch,
                                                            const boost::asio::any_io_executor& executor);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  pid_t pid() const;
  boost::asio::posix::stream_descriptor& stdout_pipe();
  boost::asio::posix::stream_descriptor& stderr_pipe();
  // Open only with `pipe_stdin`, until close_stdin().
  boost::asio::posix::stream_descriptor& stdin_pipe();
  void close_stdin();

  // SIGKILL to the child's process group; a group already gone is no failure.
  Result<void> kill_group();
  // Waits for the end and reaps the child: its exit code, 128 + the signal
  // when killed. Once it returned, dropping the child kills nothing.
  boost::asio::awaitable<Result<int>> wait();

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// What was kept of standard output and standard error, which share one budget.
struct CapturedOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool exceeded = false;  // the child wrote more than the budget; reading stopped there
};

// Reads both output pipes until both end or together they pass `budget`
// bytes. The error is the system's text.
boost::asio::awaitable<Result<CapturedOutput>> read_output_within(ChildProcess& child, std::size_t budget);

}  // namespace orvane::core::process
