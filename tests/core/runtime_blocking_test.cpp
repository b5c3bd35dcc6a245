#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>

#include "core/runtime/blocking.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using testing::CountOnExit;

// Counts live instances, so a dropped result shows as zero at the end.
struct Tracked {
  explicit Tracked(std::atomic<int>& live) : live(&live) { ++live; }
  Tracked(const Tracked& other) : live(other.live) { ++*live; }
  ~Tracked() { --*live; }
  std::atomic<int>* live;
};

TEST(RuntimeBlocking, ReturnsResultsAndPassesExceptionsOn) {
  Runtime runtime(testing::driven_virtual_time());
  auto sum = runtime.spawn([]() -> awaitable<int> { co_return co_await spawn_blocking([] { return 2 + 3; }); });
  auto failing = runtime.spawn([]() -> awaitable<void> {
    co_await spawn_blocking([] { throw std::runtime_error("read failed"); });
  });
  EXPECT_EQ(std::move(sum).join(), 5);
  EXPECT_EQ(std::move(failing).join().error().message, "read failed");
}

TEST(RuntimeBlocking, AbandonedJobFinishesAndItsResultIsDropped) {
  std::atomic<int> live_results = 0;
  std::atomic<int> task_clean_ups = 0;
  std::latch release_job(1);
  std::atomic<bool> job_finished = false;
  {
    Runtime runtime(testing::worker_threads(2));
    auto [started_sender, started] = oneshot<bool>();
    auto waiter = runtime.spawn([&, started_sender = std::move(started_sender)]() mutable -> awaitable<void> {
      CountOnExit guard{task_clean_ups};
      auto job = [&, started_sender = std::move(started_sender)]() mutable {
        (void)std::move(started_sender).send(true);
        release_job.wait();
        job_finished = true;
        return Tracked(live_results);
      };
      co_await spawn_blocking(std::move(job));
    });
    ASSERT_TRUE(started.recv().has_value());

    waiter.abort();
    // The task unwinds while its job is still blocked.
    EXPECT_EQ(std::move(waiter).join().error().kind, JoinError::Kind::aborted);
    EXPECT_EQ(task_clean_ups, 1);
    EXPECT_FALSE(job_finished);

    release_job.count_down();
  }  // the runtime waits for the job
  EXPECT_TRUE(job_finished);
  EXPECT_EQ(live_results, 0);
}

}  // namespace
}  // namespace orvane::core::runtime
