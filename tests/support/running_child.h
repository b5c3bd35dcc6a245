#pragma once
// A started program whose merged standard output and error the test reads
// while it runs. A thread of its own reads the pipe all along, so a program
// never stops on a full pipe while the test waits for something else (a
// window, a file, a port); the waits and output() take what it read.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
  // `limit` passes; whether it holds.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Sends `signal_number` and waits for the end; the exit code (128 + signal when killed).
  int stop(int signal_number, std::chrono::milliseconds limit);
  // What the program wrote so far. On the test's thread, as the waits.
  const std::string& output() const;
  pid_t pid() const { return pid_; }

 private:
  // Takes what the reader got, waiting up to `limit` for more; false when
  // nothing came (or the pipe is closed and empty).
  bool read_some(std::chrono::milliseconds limit);
  void read_pipe();  // the reader thread's loop
  void append_thread_stacks();

  pid_t pid_ = -1;
  int out_ = -1;
  int wake_ = -1;  // an eventfd that ends the reader
  int in_ = -1;  // the write end of the program's standard input
  mutable std::string output_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  mutable std::string pending_;  // read, not taken yet (mutex_)
  bool closed_ = true;           // the pipe ended, or no reader runs (mutex_)
  std::thread reader_;
};

}  // namespace orvane::test
