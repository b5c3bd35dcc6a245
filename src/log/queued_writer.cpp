#include "log/queued_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvane::log {

struct QueuedWriter::Shared {
  Shared(std::unique_ptr<LineSink> line_sink, std::size_t line_capacity)
      : sink(std::move(line_sink)), capacity(line_capacity) {}

  std::unique_ptr<LineSink> sink;
  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable queued;   // a line arrived, or stopping
  std::condition_variable drained;  // the queue ran empty and the sink is idle, or the thread ended
  std::deque<std::string> lines;
  bool writing = false;
  bool stopping = false;
  bool finished = false;
};

QueuedWriter::QueuedWriter(std::unique_ptr<LineSink> sink, std::size_t capacity,
                           std::chrono::milliseconds close_limit)
    : shared_(std::make_shared<Shared>(std::move(sink), capacity)),
      close_limit_(close_limit),
      thread_([shared = shared_] { run(shared); }) {}

QueuedWriter::~QueuedWriter() { close(); }

void QueuedWriter::close() {
  std::unique_lock lock(shared_->mutex);
  if (shared_->stopping) return;
  shared_->stopping = true;
  shared_->queued.notify_one();
  const bool ended = shared_->drained.wait_for(lock, close_limit_, [this] { return shared_->finished; });
  if (!ended) {
    shared_->lines.clear();
    shared_->drained.notify_all();
    lock.unlock();
    thread_.detach();  // it owns its share of the state and ends after the stalled write
    return;
  }
  lock.unlock();
  thread_.join();
}

bool QueuedWriter::push(std::string line) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping || shared_->lines.size() >= shared_->capacity) return false;
    shared_->lines.push_back(std::move(line));
  }
  shared_->queued.notify_one();
  return true;
}

void QueuedWriter::flush() {
  std::unique_lock lock(shared_->mutex);
  // After close, a write that is still stalled is not waited for.
  shared_->drained.wait(lock, [this] {
    return shared_->finished || (shared_->lines.empty() && (!shared_->writing || shared_->stopping));
  });
}

void QueuedWriter::run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    shared->queued.wait(lock, [&] { return shared->stopping || !shared->lines.empty(); });
    if (shared->lines.empty()) break;  // stopping, and everything is written
    std::string line = std::move(shared->lines.front());
    shared->lines.pop_front();
    shared->writing = true;
    lock.unlock();
    shared->sink->write_line(line);
    lock.lock();
    shared->writing = false;
    if (shared->lines.empty()) shared->drained.notify_all();
  }
  shared->finished = true;
  shared->drained.notify_all();
}

}  // namespace orvane::log
