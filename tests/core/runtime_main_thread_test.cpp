// Awaiting work on the main thread without blocking a worker.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/runtime/main_thread.h"
#include "core/runtime/runtime.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;

// The test thread plays the main thread while it serves the queue.
thread_local bool serving_main_jobs = false;

// Plays the main thread as a queue: post stores jobs from whichever thread calls it, and they run
// when the test calls run_pending. mutex_ guards jobs_ and closed_.
class QueuedMainThread final : public MainThread {
 public:
  bool post(std::move_only_function<void()> job) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    jobs_.push_back(std::move(job));
    return true;
  }
  // The flag is thread_local, so this is true only on the thread that is inside run_pending at
  // that moment.
  bool is_current() const override { return serving_main_jobs; }

  // Runs the jobs queued at the time of the swap and returns their number. They run outside the
  // lock, so a job can call post without a deadlock; what it adds waits for the next call.
  size_t run_pending() {
    std::deque<std::move_only_function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    serving_main_jobs = true;
    for (auto& job : jobs) job();
    serving_main_jobs = false;
    return jobs.size();
  }
  // Drops what is queued and refuses more, as a main loop that has ended.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    jobs_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<std::move_only_function<void()>> jobs_;
  bool closed_ = false;
};

TEST(RuntimeMainThread, JobsRunOnTheMainThreadAndResultsOrFailuresComeBack) {
  Runtime runtime(testing::driven_virtual_time());
  QueuedMainThread main;
  auto on_main = runtime.spawn([&main]() -> awaitable<bool> {
    // Gives true only when run from run_pending, so the joined value shows where the job ran.
    auto where = [] { return serving_main_jobs; };
    co_return co_await on_main_thread(main, where);
  });
  auto failing = runtime.spawn([&main]() -> awaitable<void> {
    // The exception leaves the job on the main thread but has to surface in the waiting task,
    // whose join then carries the message.
    auto job = [] { throw std::runtime_error("no such window"); };
    co_await on_main_thread(main, std::move(job));
  });
  runtime.run_until_idle();
  EXPECT_FALSE(on_main.is_finished());  // waits for the main thread without holding a worker
  EXPECT_EQ(main.run_pending(), 2u);
  runtime.run_until_idle();
  EXPECT_EQ(std::move(on_main).join(), true);
  EXPECT_EQ(std::move(failing).join().error().message, "no such window");
}

TEST(RuntimeMainThread, AbortedWaiterSkipsItsJobAndADroppedJobUnwindsTheTask) {
  Runtime runtime(testing::driven_virtual_time());
  QueuedMainThread main;
  int runs = 0;
  // Counts its runs, so a job that was skipped or dropped leaves runs at 0.
  auto job = [&runs] { return ++runs; };
  auto aborted = runtime.spawn(on_main_thread(main, job));
  runtime.run_until_idle();
  aborted.abort();
  runtime.run_until_idle();
  // Serves the queue after the abort. Even if the job is still in it, the counter must not move.
  main.run_pending();
  EXPECT_EQ(runs, 0);

  auto dropped = runtime.spawn(on_main_thread(main, job));
  runtime.run_until_idle();
  // Destroys the queued job without running it. The waiting task has to end as failed instead of
  // waiting for a result that cannot come.
  main.close();
  runtime.run_until_idle();
  EXPECT_EQ(std::move(dropped).join().error().kind, JoinError::Kind::failed);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace orvane::core::runtime
