#pragma once
// Puts a bounded queue in front of a sink so that logging never waits for the
// disk: one dedicated thread drains the queue into the sink, and a line that
// finds the queue full is dropped. Any thread may push.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "log/line_sink.h"

namespace orvane::log {

inline constexpr std::size_t kLogQueueCapacity = 128000;  // lines

class QueuedWriter {
 public:
  // Starts the writer thread; throws std::system_error when the system
  // refuses a new thread.
  QueuedWriter(std::unique_ptr<LineSink> sink, std::size_t capacity = kLogQueueCapacity);
  // Closes, see close().
  ~QueuedWriter();
  QueuedWriter(const QueuedWriter&) = delete;
  QueuedWriter& operator=(const QueuedWriter&) = delete;

  // False when the line was dropped because the queue is full.
  bool push(std::string line);
  // Waits until every line pushed so far has reached the sink.
  void flush();
  // Writes what is still queued and stops the thread; later lines are dropped.
  void close();

 private:
  void run();

  std::unique_ptr<LineSink> sink_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable queued_;   // a line arrived, or stopping
  std::condition_variable drained_;  // the queue ran empty and the sink is idle
  std::deque<std::string> lines_;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane::log
