#pragma once
// Puts a bounded queue in front of a sink so that logging never waits for the
// disk: one dedicated thread drains the queue into the sink, and a line that
// finds the queue full is dropped. Any thread may push.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "log/line_sink.h"

namespace orvane::log {

inline constexpr std::size_t kLogQueueCapacity = 128000;  // lines
// How long closing waits for the queue to reach the sink (at process exit).
inline constexpr std::chrono::milliseconds kLogCloseLimit{2000};

class QueuedWriter {
 public:
  // Starts the writer thread; throws std::system_error when the system
  // refuses a new thread.
  QueuedWriter(std::unique_ptr<LineSink> sink, std::size_t capacity = kLogQueueCapacity,
               std::chrono::milliseconds close_limit = kLogCloseLimit);
  // Closes, see close().
  ~QueuedWriter();
  QueuedWriter(const QueuedWriter&) = delete;
  QueuedWriter& operator=(const QueuedWriter&) = delete;

  // False when the line was dropped because the queue is full.
  bool push(std::string line);
  // Waits until every line pushed so far has reached the sink.
  void flush();
  // Writes what is still queued and stops the thread; later lines are dropped.
  // When the sink does not take the lines within the close limit (a stalled
  // disk), the rest is dropped and the thread is left to end on its own, so
  // the process can still exit.
  void close();

 private:
  struct Shared;
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;  // also held by the writer thread
  const std::chrono::milliseconds close_limit_;
  std::thread thread_;
};

}  // namespace orvane::log
