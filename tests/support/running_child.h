#pragma once
// A started program whose merged standard output and error the test reads
// while it runs.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

class RunningChild {
 public:
  // `argv`: program first; `env`: "NAME=value" entries, the whole environment.
  RunningChild(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~RunningChild();  // kills it when still running
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Closes the program's standard input, which stays open until then.
  void close_input();
  // Reads output until it holds `text` or `limit` passes; true when it does.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit);
  // As above, until the output holds `text` `times` times.
  bool wait_for_output(const std::string& text, std::size_t times, std::chrono::milliseconds limit);
  // Reads output until `done` holds (asked again at least every 100 ms) or
  // `limit` passes; whether it holds. A program whose output nobody reads
  // stops at its next line once the pipe is full.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Sends `signal_number` and waits for the end; the exit code (128 + signal when killed).
  int stop(int signal_number, std::chrono::milliseconds limit);
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool read_some(std::chrono::milliseconds limit);
  void append_thread_stacks();

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;  // the write end of the program's standard input
  std::string output_;
};

}  // namespace orvane::test
