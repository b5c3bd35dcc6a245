#include "log/queued_writer.h"

namespace orvane::log {

QueuedWriter::QueuedWriter(std::unique_ptr<LineSink> sink, std::size_t capacity)
    : sink_(std::move(sink)), capacity_(capacity), thread_([this] { run(); }) {}

QueuedWriter::~QueuedWriter() { close(); }

void QueuedWriter::close() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

bool QueuedWriter::push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || lines_.size() >= capacity_) return false;
    lines_.push_back(std::move(line));
  }
  queued_.notify_one();
  return true;
}

void QueuedWriter::flush() {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return lines_.empty() && !writing_; });
}

void QueuedWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
    if (lines_.empty()) return;  // stopping, and everything is written
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    writing_ = true;
    lock.unlock();
    sink_->write_line(line);
    lock.lock();
    writing_ = false;
    if (lines_.empty()) drained_.notify_all();
  }
}

}  // namespace orvane::log
