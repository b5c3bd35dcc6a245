/*
 * Checks the waits that tasks share: an async mutex, a semaphore, join sets and cancellation
 * tokens. Where order or timing matters, the runtime has virtual time, so advance moves the clock
 * by hand and hours pass without real waiting. Tests with real workers look for overlaps and
 * wake-ups across threads instead. Tasks capture the test's locals by reference, so these must
 * outlive the tasks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <thread>
#include <vector>

#include "core/runtime/async_mutex.h"
#include "core/runtime/async_semaphore.h"
#include "core/runtime/cancellation_token.h"
#include "core/runtime/join_set.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

// Posts to the task's own executor and awaits it. The coroutine suspends and resumes as newly
// queued work, which lets other tasks run in between.
awaitable<void> yield_to_others() {
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
}

TEST(RuntimeAsyncMutex, OneHolderAtATimeAcrossWorkerThreads) {
  Runtime runtime(testing::worker_threads(4));
  AsyncMutex mutex;
  std::atomic<int> inside = 0;
  std::atomic<int> most_inside = 0;
  int counter = 0;  // guarded by `mutex` alone
  std::vector<TaskHandle<void>> tasks;
  for (int t = 0; t < 8; ++t) {
    tasks.push_back(runtime.spawn([&]() -> awaitable<void> {
      for (int i = 0; i < 200; ++i) {
        auto guard = co_await mutex.lock();
        const int now_inside = ++inside;
        int seen = most_inside;
        // Raises most_inside to now_inside unless it is already that high. A failed exchange
        // reloads seen, so the loop ends as soon as another task has stored an equal or larger
        // value.
        while (now_inside > seen && !most_inside.compare_exchange_weak(seen, now_inside)) {
        }
        // Read and write are split around the suspension on purpose. If two tasks held the lock
        // together, both could read 5 and both store 6, and the total would fall short of 1600.
        const int before = counter;
        co_await yield_to_others();  // hold the lock across a suspension
        counter = before + 1;
        --inside;
      }
    }));
  }
  for (auto& task : tasks) ASSERT_TRUE(std::move(task).join().has_value());
  EXPECT_EQ(most_inside, 1);
  EXPECT_EQ(counter, 8 * 200);
}

TEST(RuntimeAsyncMutex, AbortedHolderAndAbortedWaiterLeaveTheLockUsable) {
  Runtime runtime(testing::driven_virtual_time());
  AsyncMutex mutex;
  // Spawned and therefore queued before the waiter, so it takes the lock and keeps it while the
  // waiter stays in line.
  auto holder = runtime.spawn([&]() -> awaitable<void> {
    auto guard = co_await mutex.lock();
    co_await sleep(1h);
  });
  auto waiter = runtime.spawn([&]() -> awaitable<void> { auto guard = co_await mutex.lock(); });
  runtime.run_until_idle();
  EXPECT_FALSE(mutex.try_lock().has_value());

  // Both aborts are requested before the runtime runs again, so the lock is released while its
  // next in line is being cancelled as well. It must not end up with a task that is gone.
  waiter.abort();
  holder.abort();
  runtime.run_until_idle();
  EXPECT_EQ(std::move(waiter).join().error().kind, JoinError::Kind::aborted);
  EXPECT_EQ(std::move(holder).join().error().kind, JoinError::Kind::aborted);
  // The returned guard is a temporary and gives the lock back at the end of the statement.
  EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(RuntimeAsyncSemaphore, WaitersAreServedInTheOrderTheyAsked) {
  Runtime runtime(testing::driven_virtual_time());
  AsyncSemaphore permits(1);
  std::vector<int> order;
  // The test holds the only permit, so all four tasks have to queue before the first is served.
  auto first = permits.try_acquire();
  ASSERT_TRUE(first.has_value());
  for (int i = 0; i < 4; ++i) {
    runtime.spawn([&, i]() -> awaitable<void> {
      auto permit = co_await permits.acquire();
      order.push_back(i);
      co_await sleep(1s);
    });
    runtime.run_until_idle();  // queue up in spawn order
  }
  EXPECT_FALSE(permits.try_acquire().has_value());  // no jumping the queue
  // Gives the permit back and starts the chain. Each task keeps it for 1s, so the last one gets it
  // at 3s, well within the 10s advanced.
  first.reset();
  runtime.advance(10s);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(RuntimeJoinSet, RunsAtMostTheLimitAndCollectsEveryResult) {
  Runtime runtime(testing::driven_virtual_time());
  int running = 0;
  int most_running = 0;
  std::vector<int> results;
  auto collector = runtime.spawn([&]() -> awaitable<void> {
    JoinSet<int> set(runtime, 3);
    for (int i = 0; i < 10; ++i) {
      // State is passed as parameters because the temporary lambda does not outlive the statement.
      // The references point at the test's locals, which do.
      set.spawn([](int i, int& running, int& most_running) -> awaitable<int> {
        most_running = std::max(most_running, ++running);
        co_await sleep(1s);
        --running;
        co_return i;
      }(i, running, most_running));
    }
    while (auto result = co_await set.join_next()) results.push_back(result->value());
  });

  // Tasks start at 0s, 1s and 2s in threes and have all returned by 3s, which makes 9 results. The
  // tenth starts at 3s and ends at 4s.
  runtime.advance(3s);  // three rounds of three
  EXPECT_EQ(results.size(), 9u);
  runtime.advance(1s);
  ASSERT_TRUE(collector.is_finished());
  EXPECT_EQ(most_running, 3);
  // Tasks of one round end at the same moment, so their order is not part of what is checked.
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(RuntimeJoinSet, DestroyingTheSetAbortsItsTasks) {
  Runtime runtime(testing::driven_virtual_time());
  std::atomic<int> starts = 0;
  std::atomic<int> clean_ups = 0;
  auto owner = runtime.spawn([&]() -> awaitable<void> {
    // A limit of one lets the first task run and keeps the second waiting for its turn.
    JoinSet<void> set(runtime, 1);
    for (int i = 0; i < 2; ++i) {
      set.spawn([](std::atomic<int>& starts, std::atomic<int>& clean_ups) -> awaitable<void> {
        ++starts;
        testing::CountOnExit guard{clean_ups};
        co_await sleep(1h);
      }(starts, clean_ups));
    }
    // The owner leaves after 1s, and with it goes the set, long before the running task's hour is
    // over.
    co_await sleep(1s);
  });
  runtime.advance(1s);
  ASSERT_TRUE(owner.is_finished());
  EXPECT_EQ(clean_ups, 1);  // the running one was unwound

  // Goes past the whole hour, so a start that was merely delayed would show up as well.
  runtime.advance(2h);
  EXPECT_EQ(starts, 1);  // the one waiting for its turn never got it
}

TEST(RuntimeCancellationToken, WakesWaitingTaskAndIsSharedByCopies) {
  Runtime runtime(testing::worker_threads(1));
  CancellationToken token;
  CancellationToken copy = token;
  auto waiting = runtime.spawn([token]() -> awaitable<void> { co_await wait_cancelled(token); });
  EXPECT_FALSE(copy.is_cancelled());

  // Cancels through the copy from another thread, while the checks and the task use the first
  // token. The task may already be waiting or may only get there later, and it has to finish in
  // both cases.
  std::thread([copy] { copy.cancel(); }).join();
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(std::move(waiting).join().has_value());

  // Already cancelled: the wait ends at once.
  auto late = runtime.spawn([token]() -> awaitable<void> { co_await wait_cancelled(token); });
  EXPECT_TRUE(std::move(late).join().has_value());
}

}  // namespace
}  // namespace orvane::core::runtime
