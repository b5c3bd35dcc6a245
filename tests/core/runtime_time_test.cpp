/*
 * Checks sleeps, timer counts, timeouts and races on a runtime whose clock moves only when a test
 * advances it, so minutes of waiting cost no real time. The usual path is to spawn a coroutine,
 * let it reach its wait with run_until_idle or advance, and then read the task handle or the
 * shared counters. Coroutines that may be cut off hold a CountOnExit guard, which makes unwinding
 * visible as a number. The fixture measures elapsed time from the clock reading taken when it was
 * built.
 */
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "core/runtime/channel.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;
using testing::CountOnExit;

// The guard lives in the coroutine frame, so it counts one exit whether the sleep completes or the
// frame is destroyed while suspended there.
awaitable<int> work_for(std::chrono::nanoseconds duration, std::atomic<int>& clean_ups) {
  CountOnExit guard{clean_ups};
  co_await sleep(duration);
  co_return 7;
}

awaitable<void> fail_after(std::chrono::nanoseconds duration) {
  co_await sleep(duration);
  throw std::runtime_error("connection reset");
}

awaitable<void> receive_one(Receiver<int> receiver, std::atomic<int>& clean_ups) {
  CountOnExit guard{clean_ups};
  (void)co_await recv_async(receiver);
}

// The start_ initializer reads the clock of runtime_, so runtime_ has to stay declared before it.
class VirtualTimeTest : public ::testing::Test {
 protected:
  std::chrono::nanoseconds elapsed() const { return runtime_.clock().now_monotonic() - start_; }

  Runtime runtime_{testing::driven_virtual_time()};
  std::chrono::steady_clock::time_point start_ = runtime_.clock().now_monotonic();
};

// The ticker arms its next timer only after waking, so one advance has to run tasks between
// deadlines. The 150.5 s sleeper falls between ticks 150 and 151, inside the single 299 s step,
// and must still read 150.5 s rather than 299 s.
TEST_F(VirtualTimeTest, AdvancingFiresEveryDueTimerAtItsOwnTime) {
  std::vector<std::chrono::nanoseconds> ticks;
  auto ticker = runtime_.spawn([&]() -> awaitable<void> {
    for (int i = 0; i < 300; ++i) {
      co_await sleep(1s);
      ticks.push_back(elapsed());
    }
  });
  std::chrono::nanoseconds long_sleep_woke{};
  auto sleeper = runtime_.spawn([&]() -> awaitable<void> {
    co_await sleep(150500ms);
    long_sleep_woke = elapsed();
  });

  runtime_.advance(299s);
  EXPECT_EQ(ticks.size(), 299u);
  EXPECT_FALSE(ticker.is_finished());

  runtime_.advance(1s);
  ASSERT_EQ(ticks.size(), 300u);
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], std::chrono::seconds(i + 1));
  EXPECT_EQ(long_sleep_woke, 150500ms);
  EXPECT_EQ(elapsed(), 300s);
  EXPECT_TRUE(ticker.is_finished());
  EXPECT_TRUE(sleeper.is_finished());
}

TEST_F(VirtualTimeTest, TimersFireInDeadlineOrderNotCreationOrder) {
  std::vector<int> fired;
  for (int seconds : {30, 10, 20, 10}) {
    runtime_.spawn([&fired, seconds]() -> awaitable<void> {
      co_await sleep(std::chrono::seconds(seconds));
      fired.push_back(seconds);
    });
  }
  // Lets the four tasks reach their sleeps at time zero. The 9 s step then stops short of the
  // earliest deadline, and the 60 s step passes them all, including the two equal ones at 10 s.
  runtime_.run_until_idle();
  runtime_.advance(9s);
  EXPECT_TRUE(fired.empty());
  runtime_.advance(60s);
  EXPECT_EQ(fired, (std::vector<int>{10, 10, 20, 30}));
}

// A task's second wait is told from its first by the count so far.
TEST_F(VirtualTimeTest, CountsTheTimersArmedNowAndSoFar) {
  auto waits = runtime_.spawn([]() -> awaitable<void> {
    co_await sleep(10s);
    co_await sleep(10s);
  });
  runtime_.run_until_idle();
  auto& timers = *runtime_.virtual_timers();
  EXPECT_EQ(timers.armed(), 1u);
  EXPECT_EQ(timers.armed_so_far(), 1u);
  runtime_.advance(10s);
  EXPECT_EQ(timers.armed(), 1u);
  EXPECT_EQ(timers.armed_so_far(), 2u);
  runtime_.advance(10s);
  EXPECT_TRUE(waits.is_finished());
  EXPECT_EQ(timers.armed(), 0u);
  EXPECT_EQ(timers.armed_so_far(), 2u);
}

TEST_F(VirtualTimeTest, TimeoutReportsWhicheverSideFinishesFirst) {
  struct Case {
    const char* name;
    std::chrono::seconds limit;
    std::chrono::seconds work;
    bool timed_out;
  };
  for (const Case& c : {Case{"work first", 10s, 5s, false}, Case{"limit first", 5s, 10s, true}}) {
    SCOPED_TRACE(c.name);
    std::atomic<int> work_clean_ups = 0;
    auto race = runtime_.spawn([&, c]() -> awaitable<Timed<int>> {
      // The work's guard is built once the coroutine starts. With a 5 s limit and 10 s of work it
      // is the timeout that ends the frame, and the count must still reach 1.
      co_return co_await timeout(c.limit, work_for(c.work, work_clean_ups));
    });
    runtime_.advance(30s);
    // Two layers come back: the outer one says whether the task itself ended normally, the inner
    // one whether the work beat the limit. Hence the double dereference for the 7.
    auto result = std::move(race).join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(!result->has_value(), c.timed_out);
    if (!c.timed_out) {
      EXPECT_EQ(**result, 7);
    }
    EXPECT_EQ(work_clean_ups, 1);  // the losing work was unwound, not leaked
  }
}

TEST_F(VirtualTimeTest, TimeoutPassesFailureOnWithoutWaitingForTheLimit) {
  auto race = runtime_.spawn([]() -> awaitable<Timed<void>> {
    co_return co_await timeout(60s, fail_after(1s));
  });
  // Only 1 s passes, so a race that held the failure back until its 60 s limit would still be
  // unfinished here.
  runtime_.advance(1s);
  ASSERT_TRUE(race.is_finished());
  EXPECT_EQ(std::move(race).join().error().message, "connection reset");
}

TEST_F(VirtualTimeTest, AbortDuringTimeoutUnwindsBothSides) {
  std::atomic<int> clean_ups = 0;
  auto [sender, receiver] = bounded_channel<int>(1);
  auto waiting = runtime_.spawn([&, receiver = receiver]() -> awaitable<void> {
    CountOnExit outer{clean_ups};
    co_await timeout(60s, receive_one(receiver, clean_ups));
  });
  runtime_.advance(1s);
  waiting.abort();
  EXPECT_EQ(std::move(waiting).join().error().kind, JoinError::Kind::aborted);
  // One exit comes from the guard in the waiting task and one from the receive nested inside the
  // timeout.
  EXPECT_EQ(clean_ups, 2);
  EXPECT_EQ(elapsed(), 1s);
}

// The stopper ends just as the receive takes its value: the value was taken
// from the channel, so the race must hand it on rather than drop it.
TEST_F(VirtualTimeTest, AValueTakenAsTheStopperEndsIsNotLost) {
  auto [sender, receiver] = bounded_channel<int>(1);
  auto race = runtime_.spawn([&, receiver = receiver, sender = sender]() -> awaitable<std::optional<int>> {
    auto stopper = [&sender]() -> awaitable<void> {
      (void)sender.try_send(7);
      co_return;
    };
    // The hop after the receive stands for the step on another worker that
    // can let the stopper's end reach the race first.
    auto receive = [&receiver]() -> awaitable<int> {
      const int value = (co_await recv_async(receiver)).value();
      co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
      co_return value;
    };
    // Both lambdas stay named locals because their coroutines reach the captures through the
    // closure object, which must outlive them.
    auto receiving = receive();
    auto stopping = stopper();
    co_return co_await detail::race(std::move(receiving), std::move(stopping));
  });
  runtime_.run_until_idle();
  auto result = std::move(race).join();
  ASSERT_TRUE(result.has_value());
  // Either place is acceptable for the 7: returned by the race, or still in the channel. Only its
  // absence from both is a loss.
  const bool kept = result->has_value() || receiver.try_recv().has_value();
  EXPECT_TRUE(kept) << "the value left the channel and the race returned nothing";
}

}  // namespace
}  // namespace orvane::core::runtime
