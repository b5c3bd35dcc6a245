/*
 * Runs submitted jobs on threads that submit() starts when none is idle and the limit allows. The
 * queue, the counters and the stop flag are shared under one mutex, which serve() lets go while a
 * job runs.
 */
#include "core/runtime/blocking_pool.h"

#include "core/runtime/thread_name.h"

namespace orvane::core::runtime {

BlockingPool::BlockingPool(std::size_t max_threads, std::string thread_name, std::function<void()> on_job_done)
    : max_threads_(max_threads == 0 ? 1 : max_threads),
      thread_name_(std::move(thread_name)),
      on_job_done_(std::move(on_job_done)) {}

BlockingPool::~BlockingPool() { shutdown(); }

void BlockingPool::submit(std::move_only_function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  queue_.push_back(std::move(job));
  ++in_flight_;
  if (idle_threads_ == 0 && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { serve(); });
  } else {
    job_queued_.notify_one();
  }
}

std::size_t BlockingPool::in_flight() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

void BlockingPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    job_queued_.notify_all();
    // Swapped out so that the joins happen without the mutex, which serve() needs to finish; a
    // later call finds an empty vector and joins nothing.
    threads.swap(threads_);
  }
  for (auto& thread : threads) thread.join();
}

void BlockingPool::serve() {
  set_current_thread_name(thread_name_);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_threads_;
    job_queued_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    --idle_threads_;
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // the job's captures go before it counts as done
    lock.lock();
    --in_flight_;
    if (on_job_done_) {
      // The count is already lowered, so in_flight() called from the callback leaves this job out;
      // holding the mutex here would deadlock that call.
      lock.unlock();
      on_job_done_();
      lock.lock();
    }
  }
}

}  // namespace orvane::core::runtime
