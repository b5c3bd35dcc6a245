#pragma once
// Threads for blocking work (file and other system calls that would stall a
// worker). Threads are started on demand up to a limit and kept; jobs queue
// in order when every thread is busy. Any thread may submit.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::core::runtime {

class BlockingPool {
 public:
  // `on_job_done` runs on the pool thread after each job (may be empty).
  BlockingPool(std::size_t max_threads, std::string thread_name, std::function<void()> on_job_done);
  ~BlockingPool();

  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Jobs submitted after shutdown() are dropped without running.
  void submit(std::move_only_function<void()> job);
  // Queued and running jobs.
  std::size_t in_flight() const;
  // Runs what is queued, then joins every thread.
  void shutdown();

 private:
  void serve();

  const std::size_t max_threads_;
  const std::string thread_name_;
  const std::function<void()> on_job_done_;
  mutable std::mutex mutex_;
  std::condition_variable job_queued_;
  std::deque<std::move_only_function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_threads_ = 0;
  std::size_t in_flight_ = 0;
  bool stopping_ = false;
};

}  // namespace orvane::core::runtime
