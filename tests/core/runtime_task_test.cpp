/*
 * Follows a task from spawn to join: a value, a failure with its message, an abort, a dropped
 * handle or a runtime shutdown. Tests of exact steps drive virtual time by hand, while those about
 * races use worker threads and accept each legal outcome. CountOnExit guards inside the coroutines
 * count how often a task's frame is left, which shows that an aborted task is unwound once.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/blocking.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;
using testing::CountOnExit;

// Linux thread names have at most 15 characters and a terminator, so 16 bytes are enough. The
// zeroed buffer gives an empty string if the call fails.
std::string current_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(RuntimeTask, JoinsValuesFromThreadAndFromTask) {
  Runtime runtime(testing::worker_threads(2));
  auto answer = runtime.spawn([]() -> awaitable<int> { co_return 42; });
  // Captures the handle by reference and moves from it inside the task, so answer must stay alive
  // and untouched until doubled has been joined.
  auto doubled = runtime.spawn([&answer]() -> awaitable<int> {
    auto joined = co_await join_async(std::move(answer));
    co_return joined.value() * 2;
  });
  EXPECT_EQ(std::move(doubled).join(), 84);
}

TEST(RuntimeTask, AbortFromForeignThreadUnwindsSleepingTaskOnce) {
  Runtime runtime(testing::worker_threads(2));
  std::atomic<int> clean_ups = 0;
  std::atomic<bool> woke = false;
  auto [started_sender, started] = oneshot<bool>();
  // mutable allows the captured sender to be moved from, which sending requires.
  auto sleeper = runtime.spawn([&, started_sender = std::move(started_sender)]() mutable -> awaitable<void> {
    CountOnExit guard{clean_ups};
    (void)std::move(started_sender).send(true);
    co_await sleep(1h);
    woke = true;
  });
  // Waits until the guard exists inside the task. Only then is it certain that the abort meets a
  // started task, so the clean-up count has to be exactly 1.
  ASSERT_TRUE(started.recv().has_value());

  std::thread([&sleeper] { sleeper.abort(); }).join();
  auto result = std::move(sleeper).join();

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, JoinError::Kind::aborted);
  EXPECT_EQ(clean_ups, 1);
  EXPECT_FALSE(woke);
}

TEST(RuntimeTask, AbortBeforeFirstStepAndAfterFinishing) {
  Runtime runtime(testing::driven_virtual_time());

  auto never_ran = runtime.spawn([]() -> awaitable<int> {
    co_await sleep(1s);
    co_return 1;
  });
  // The runtime has not been driven since the spawn, so the abort arrives before the task's first
  // step.
  never_ran.abort();
  EXPECT_EQ(std::move(never_ran).join().error().kind, JoinError::Kind::aborted);

  auto finished = runtime.spawn([]() -> awaitable<int> { co_return 7; });
  runtime.run_until_idle();
  ASSERT_TRUE(finished.is_finished());
  // An abort after the end changes nothing: the stored 7 is still there to be joined.
  finished.abort();
  EXPECT_EQ(std::move(finished).join(), 7);
}

TEST(RuntimeTask, AbortsRacingWithCompletionEndEachTaskOneWayOrTheOther) {
  Runtime runtime(testing::worker_threads(4));
  std::atomic<int> clean_ups = 0;
  std::vector<TaskHandle<int>> tasks;
  for (int i = 0; i < 300; ++i) {
    tasks.push_back(runtime.spawn([&clean_ups, i]() -> awaitable<int> {
      CountOnExit guard{clean_ups};
      // Tasks take between 0 and 4 waits, depending on i, so the aborts meet them at different
      // stages, including already finished.
      for (int step = 0; step < i % 5; ++step) co_await sleep(0s);
      co_return i;
    }));
  }
  std::thread aborter([&tasks] {
    for (auto& task : tasks) task.abort();
  });
  aborter.join();
  for (int i = 0; i < 300; ++i) {
    // Both endings are legal, but a task that did finish must return its own number.
    auto result = std::move(tasks[i]).join();
    if (result) {
      EXPECT_EQ(*result, i);
    } else {
      EXPECT_EQ(result.error().kind, JoinError::Kind::aborted);
    }
  }
  // Holds for either outcome. It also means that a task aborted right after its spawn still took
  // its first step, as the guard is made there.
  EXPECT_EQ(clean_ups, 300);
}

TEST(RuntimeTask, ThrowingTaskJoinsAsFailedWithItsMessage) {
  Runtime runtime(testing::worker_threads(1));
  auto failing = runtime.spawn([]() -> awaitable<void> {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would come straight out of the call and not out of a running task.
    throw std::runtime_error("disk on fire");
    co_return;
  });
  auto result = std::move(failing).join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, JoinError::Kind::failed);
  EXPECT_EQ(result.error().message, "disk on fire");
}

TEST(RuntimeTask, DroppedHandleDetachesTheTask) {
  Runtime runtime(testing::driven_virtual_time());
  std::atomic<bool> done = false;
  // The returned handle is dropped at once. The task has to go on regardless, and done outlives
  // it.
  runtime.spawn([&]() -> awaitable<void> {
    co_await sleep(5s);
    done = true;
  });
  runtime.advance(5s);
  EXPECT_TRUE(done);
}

TEST(RuntimeTask, ShutdownAbortsRunningTasksAndHandlesOutliveTheRuntime) {
  std::atomic<int> clean_ups = 0;
  // Declared outside the block so that it outlives the runtime and can still report how the task
  // ended.
  TaskHandle<void> handle;
  {
    Runtime runtime(testing::worker_threads(2));
    handle = runtime.spawn([&]() -> awaitable<void> {
      CountOnExit guard{clean_ups};
      co_await sleep(1h);
    });
  }
  // The runtime's destructor has aborted the task and waited for it, so the count is final here
  // without a join.
  EXPECT_EQ(clean_ups, 1);
  EXPECT_TRUE(handle.is_finished());
  EXPECT_EQ(std::move(handle).join().error().kind, JoinError::Kind::aborted);
}

// A shutdown aborts every task, also one another thread is spawning at that
// moment: each still starts, then unwinds at its first wait; none is lost
// (the shutdown would wait for it forever) or cancelled before its first step
// (which ends the process from inside Asio).
TEST(RuntimeTask, ShutdownWhileTasksSpawnTasksAbortsEachAfterItsFirstStep) {
  // Many rounds, because the shutdown has to hit a spawn in progress and each round meets a
  // different moment.
  for (int round = 0; round < 300; ++round) {
    // Declared before the runtime, so that both counters are still alive while the shutdown
    // unwinds the tasks that use them.
    std::atomic<int> started = 0, ended = 0;
    {
      Runtime runtime(testing::worker_threads(4));
      for (int spawner = 0; spawner < 4; ++spawner) {
        runtime.spawn([&]() -> awaitable<void> {
          for (;;) {
            Runtime::current()->spawn([&]() -> awaitable<void> {
              // No wait lies between this count and the guard, so a task that has counted itself
              // as started also counts its end. That makes the two totals equal after the
              // shutdown.
              ++started;
              CountOnExit guard{ended};
              co_await sleep(1h);
            });
            // Gives the endless loop a wait at which the shutdown can unwind it. Without one the
            // spawner would never stop.
            co_await sleep(0s);
          }
        });
      }
      while (started < 200) std::this_thread::yield();
    }
    EXPECT_EQ(ended.load(), started.load()) << "round " << round;
  }
}

TEST(RuntimeTask, ThreadsCarryTheGivenNames) {
  RuntimeOptions options = testing::worker_threads(1);
  options.worker_thread_name = "test-worker";
  options.blocking_thread_name = "test-blocking";
  Runtime runtime(options);
  auto names = runtime.spawn([]() -> awaitable<std::pair<std::string, std::string>> {
    std::string worker = current_thread_name();
    // The job reads the name on a thread of the blocking pool, while the line before it ran on the
    // worker.
    std::string blocking = co_await spawn_blocking([] { return current_thread_name(); });
    co_return std::pair{worker, blocking};
  });
  auto result = std::move(names).join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->first, "test-worker");
  EXPECT_EQ(result->second, "test-blocking");
}

}  // namespace
}  // namespace orvane::core::runtime
