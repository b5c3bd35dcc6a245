/*
 * Posted closures pass through a mutex-guarded queue to a loop that runs them one at a time;
 * destruction lets the queue drain, then joins the thread.
 */
#pragma once
// One background thread that runs posted tasks in order: the tests' stand-in
// for the runtime's worker pool.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::platform::test {

class WorkerThread {
 public:
  WorkerThread() : thread_([this] { loop(); }) {}
  ~WorkerThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      wake_.notify_one();
    };
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // Released while the task runs, so a task can post more work without deadlocking on mutex_.
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  // Declared last because the thread starts at construction and uses the members above, which must
  // already exist.
  std::thread thread_;
};

}  // namespace orvane::platform::test
