// Structured cancellation: scoped tasks, token trees and callbacks, until_cancelled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/cancellation_token.h"
#include "core/runtime/runtime.h"
#include "core/runtime/scoped_task.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;
using testing::CountOnExit;

awaitable<int> sleep_then(std::chrono::nanoseconds duration, int value, std::atomic<int>& exits) {
  CountOnExit guard{exits};
  co_await sleep(duration);
  co_return value;
}

TEST(RuntimeScopedTask, DestroyingOrReplacingTheHandleAbortsItsTaskOnce) {
  Runtime runtime(testing::driven_virtual_time());
  std::atomic<int> exits = 0;
  {
    ScopedTask first{runtime.spawn(sleep_then(1h, 1, exits))};
    runtime.run_until_idle();
    first = ScopedTask{runtime.spawn(sleep_then(1h, 2, exits))};
    runtime.run_until_idle();
    EXPECT_EQ(exits, 1);  // the replaced task unwound
  }
  runtime.run_until_idle();
  EXPECT_EQ(exits, 2);

  ScopedTask kept{runtime.spawn(sleep_then(1s, 3, exits))};
  auto released = std::move(kept).release();
  runtime.advance(1s);
  EXPECT_EQ(std::move(released).join(), 3);
}

TEST(RuntimeScopedTask, AJoinerThatUnwindsTakesItsJoinedTaskWithIt) {
  Runtime runtime(testing::driven_virtual_time());
  std::atomic<int> exits = 0;
  auto joiner = runtime.spawn([&]() -> awaitable<int> {
    ScopedTask inner{Runtime::current()->spawn(sleep_then(1h, 1, exits))};
    auto joined = co_await join_async(std::move(inner));
    co_return joined.value();
  });
  runtime.run_until_idle();
  joiner.abort();
  runtime.run_until_idle();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(std::move(joiner).join().error().kind, JoinError::Kind::aborted);
}

TEST(RuntimeCancellationTree, ChildrenFollowTheirParentButNeverLead) {
  CancellationToken session;
  auto request = session.child();
  auto nested = request.child();
  auto other = session.child();

  other.cancel();
  EXPECT_FALSE(session.is_cancelled());
  EXPECT_FALSE(request.is_cancelled());

  session.cancel();
  EXPECT_TRUE(request.is_cancelled());
  EXPECT_TRUE(nested.is_cancelled());
  EXPECT_TRUE(session.child().is_cancelled());  // born cancelled
}

TEST(RuntimeCancellationTree, CallbacksRunOnceAndOnlyWhileRegistered) {
  CancellationToken token;
  std::vector<std::string> calls;
  auto kept = token.on_cancel([&] { calls.push_back("kept"); });
  {
    auto dropped = token.on_cancel([&] { calls.push_back("dropped"); });
  }
  auto on_child = token.child().on_cancel([&] { calls.push_back("child"); });
  token.cancel();
  token.cancel();
  EXPECT_THAT(calls, ::testing::UnorderedElementsAre("kept", "child"));

  auto late = token.on_cancel([&] { calls.push_back("late"); });  // runs at once
  EXPECT_EQ(calls.back(), "late");
}

TEST(RuntimeCancellationTree, CancelFromAnotherThreadWakesTaskWaitingOnAChild) {
  Runtime runtime(testing::worker_threads(2));
  CancellationToken parent;
  auto waiter = runtime.spawn([child = parent.child()]() -> awaitable<bool> {
    co_await wait_cancelled(child);
    co_return child.is_cancelled();
  });
  std::thread([parent] { parent.cancel(); }).join();
  EXPECT_EQ(std::move(waiter).join(), true);
}

TEST(RuntimeUntilCancelled, EndsPromptlyOnCancelAndOtherwiseGivesTheResult) {
  Runtime runtime(testing::driven_virtual_time());
  std::atomic<int> exits = 0;
  CancellationToken token;

  auto finishes = runtime.spawn(until_cancelled(token, sleep_then(1s, 7, exits)));
  auto cancelled = runtime.spawn(until_cancelled(token.child(), sleep_then(1h, 8, exits)));
  runtime.advance(1s);
  EXPECT_EQ(std::move(finishes).join().value(), Cancellable<int>(7));

  token.cancel();  // no time passes: the hour-long operation unwinds at once
  runtime.run_until_idle();
  ASSERT_TRUE(cancelled.is_finished());
  EXPECT_FALSE(std::move(cancelled).join().value().has_value());
  EXPECT_EQ(exits, 2);

  auto never_started = runtime.spawn(until_cancelled(token, sleep_then(1s, 9, exits)));
  runtime.run_until_idle();
  EXPECT_FALSE(std::move(never_started).join().value().has_value());
  EXPECT_EQ(exits, 2);
}

}  // namespace
}  // namespace orvane::core::runtime
