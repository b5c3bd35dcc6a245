// The thread rules fail loudly, in every build, instead of hanging or crashing later.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/runtime/blocking.h"
#include "core/runtime/channel.h"
#include "core/runtime/join_set.h"
#include "core/runtime/runtime.h"
#include "core/runtime/rule_breaks.h"
#include "core/runtime/time.h"
#include "runtime_test_helpers.h"
#include "support/temp_dir.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

// These tests need RuleBreaks::fail in force, which is why ReportedRuleBreaks restores it in its
// TearDown.
class RuntimeRules : public ::testing::Test {
 protected:
  // The runtimes have worker threads; a forked child must not inherit them half-way.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

enum class Side { sending, receiving };

// Makes one blocking channel call inside a task, for the death tests below. The send has a free
// slot and would not need to wait, so its failure shows that the call itself is refused in a task,
// not just an actual wait.
void use_channel_in_task(Side side) {
  Runtime runtime(testing::driven_virtual_time());
  auto channel = bounded_channel<int>(1);
  auto task = runtime.spawn([side, channel]() -> awaitable<void> {
    if (side == Side::sending) {
      (void)channel.first.send(1);
    } else {
      (void)channel.second.recv();
    }
    // Makes the lambda a coroutine, since nothing else in its body does.
    co_return;
  });
  runtime.run_until_idle();
}

TEST_F(RuntimeRules, BlockingCallsInsideATaskFailWithTheCallNamed) {
  // With one worker, a join from a task used to hang for good.
  EXPECT_DEATH(
      {
        Runtime runtime(testing::worker_threads(1));
        auto sleeper = runtime.spawn([]() -> awaitable<int> {
          // Long enough that the sleeper is still unfinished when the other task tries to join it.
          co_await sleep(1h);
          co_return 1;
        });
        auto joiner = runtime.spawn([&sleeper]() -> awaitable<int> { co_return std::move(sleeper).join().value(); });
        (void)std::move(joiner).join();
      },
      "TaskHandle::join would block a thread that must not block .*await join_async");

  // The patterns check both halves of the message: the call that was refused and the awaitable
  // form to use in its place.
  EXPECT_DEATH(use_channel_in_task(Side::receiving), "a blocking channel receive would block .*await recv_async");
  EXPECT_DEATH(use_channel_in_task(Side::sending), "a blocking channel send would block .*await send_async");
}

// Runs `file_call` as one step of a task on a worker and returns what it gave.
template <class F>
auto in_task(F file_call) {
  Runtime runtime(testing::worker_threads(1));
  // The declared result is whatever file_call returns, so join wraps that type: a bool call gives
  // an expected bool. The callable is copied into the task, but things it captured by reference
  // have to live until the join, which happens before in_task returns.
  auto task = runtime.spawn([file_call]() -> awaitable<decltype(file_call())> { co_return file_call(); });
  return std::move(task).join();
}

TEST_F(RuntimeRules, CoreFileHelpersInsideATaskFailWithTheCallNamed) {
  test::TempDir dir;
  const auto file = dir / "f.txt";
  // Runs on the test thread, where blocking is allowed, and leaves a real file for the read below.
  // The read can then fail only because of the rule, not because the file is absent.
  ASSERT_TRUE(write_file_atomically(file, "x"));
  EXPECT_DEATH((void)in_task([&] { return read_file_bytes(file).has_value(); }),
               "a file read would block a thread that must not block .*spawn_blocking");
  EXPECT_DEATH((void)in_task([&] { return write_file_atomically(file, "y").has_value(); }),
               "a file write would block a thread that must not block .*spawn_blocking");
  EXPECT_DEATH((void)in_task([&] { return remove_stale_temp_files(dir.path()); }), "a folder scan would block");
}

TEST_F(RuntimeRules, CoreFileHelpersRunOnTheBlockingPool) {
  test::TempDir dir;
  const auto file = dir / "f.txt";
  Runtime runtime(testing::worker_threads(1));
  // The path is captured by value here and again in both jobs, because they run on pool threads
  // apart from this scope.
  auto task = runtime.spawn([file]() -> awaitable<std::string> {
    auto write = [file] { return write_file_atomically(file, "written").has_value(); };
    // The write is awaited to its end before the read is handed over, so the read finds the
    // finished file. Each failure returns a text of its own, and the final comparison then names
    // the step that broke.
    if (!co_await spawn_blocking(std::move(write))) co_return "write failed";
    auto read = [file] { return read_file_bytes(file).value_or("read failed"); };
    co_return co_await spawn_blocking(std::move(read));
  });
  EXPECT_EQ(std::move(task).join(), "written");
}

// The shipped app's handling: a break is logged once per call site, with a
// stack, and the call goes ahead.
class ReportedRuleBreaks : public ::testing::Test {
 protected:
  // Installs the reporting mode and a log that collects into reports_. Reports can come from
  // worker threads, hence the lock, and the text is copied because a string_view does not own it.
  void SetUp() override {
    set_rule_breaks(RuleBreaks::report);
    set_thread_rule_log([this](std::string_view report) {
      std::lock_guard lock(mutex_);
      reports_.emplace_back(report);
    });
  }
  // The log captured this, so it has to be removed before the fixture is destroyed. Going back to
  // fail keeps the setting from leaking into the death tests.
  void TearDown() override {
    set_thread_rule_log(nullptr);
    set_rule_breaks(RuleBreaks::fail);
  }
  // Hands out a copy made under the lock, so callers can inspect it while other threads may still
  // be reporting.
  std::vector<std::string> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> reports_;
};

// Two sites; each sends into a channel with room, so the call goes through.
[[gnu::noinline]] int send_from_first_site(const Sender<int>& sender) { return sender.send(1) ? 1 : 0; }
// noinline gives each helper a stack frame of its own. Merged into the caller, the two sends could
// not be told apart by function name in the logged stack.
[[gnu::noinline]] int send_from_second_site(const Sender<int>& sender) { return sender.send(2) ? 1 : 0; }

TEST_F(ReportedRuleBreaks, EachCallSiteIsLoggedOnceWithAStackAndTheCallGoesAhead) {
  Runtime runtime(testing::driven_virtual_time());
  auto [sender, receiver] = bounded_channel<int>(8);
  auto task = runtime.spawn([sender]() -> awaitable<int> {
    int sent = 0;
    // Three sends from one site plus one from the other make 4 sent but only 2 reports, in the
    // order in which the sites were first reached.
    for (int i = 0; i < 3; ++i) sent += send_from_first_site(sender);
    sent += send_from_second_site(sender);
    co_return sent;
  });
  runtime.run_until_idle();
  EXPECT_EQ(std::move(task).join(), 4) << "every send went through";

  const std::vector<std::string> logged = reports();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_THAT(logged[0], ::testing::HasSubstr("a blocking channel send would block a thread that must not block"));
  EXPECT_THAT(logged[0], ::testing::HasSubstr("send_from_first_site"));
  EXPECT_THAT(logged[1], ::testing::HasSubstr("send_from_second_site"));
}

TEST_F(ReportedRuleBreaks, ALiftedMarkLetsAThreadThatMustNotBlockWaitUntilTheScopeEnds) {
  auto [sender, receiver] = bounded_channel<int>(8);
  (void)sender.send(1);
  (void)sender.send(2);
  {
    // Marks this thread as one that must not block. The inner scope lifts the mark and its end
    // puts it back, so the marks nest: allowed for the first receive, refused for the second,
    // allowed again at the end.
    ScopedBlockingDisallowed serving_a_loop;
    {
      ScopedBlockingAllowed start_up_waits;
      EXPECT_TRUE(blocking_allowed());
      EXPECT_EQ(receiver.recv().value_or(0), 1);
    }
    EXPECT_FALSE(blocking_allowed());
    // This receive breaks the rule and is reported, yet still returns the 2. Both values were
    // queued beforehand, so neither receive has to wait.
    EXPECT_EQ(receiver.recv().value_or(0), 2);
  }
  EXPECT_TRUE(blocking_allowed());
  ASSERT_EQ(reports().size(), 1u) << "only the receive after the lifted scope";
  EXPECT_THAT(reports()[0], ::testing::HasSubstr("a blocking channel receive would block"));
}

TEST_F(ReportedRuleBreaks, CoreFileHelpersAreNotCheckedInTheShippedApp) {
  test::TempDir dir;
  const auto file = dir / "f.txt";
  // Comparing with true checks two things at once: the task was joined without an error, and the
  // write inside it succeeded.
  EXPECT_EQ(in_task([&] { return write_file_atomically(file, "y").has_value(); }), true);
  EXPECT_EQ(in_task([&] { return read_file_bytes(file).value_or(""); }), "y");
  EXPECT_THAT(reports(), ::testing::IsEmpty());
}

TEST_F(ReportedRuleBreaks, AnObjectUsedOffItsThreadIsLoggedAndStillServes) {
  Runtime runtime(testing::worker_threads(1));
  // Made on the test thread, which therefore owns the set.
  JoinSet<int> set(runtime, 2);
  // The spawn from another thread is the only break. It is logged and the task is still added, so
  // size is 1; calling size from the owner adds no report.
  std::thread([&set] { set.spawn([]() -> awaitable<int> { co_return 1; }()); }).join();
  EXPECT_EQ(set.size(), 1u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_THAT(reports()[0], ::testing::HasSubstr("a JoinSet is used off the thread that owns it"));
}

TEST_F(RuntimeRules, NonBlockingFormsStayAllowedInTasks) {
  Runtime runtime(testing::driven_virtual_time());
  auto [sender, receiver] = unbounded_channel<int>();
  auto task = runtime.spawn([sender, receiver]() -> awaitable<int> {
    (void)sender.send(1);  // an unbounded channel never waits
    (void)sender.try_send(2);
    // An empty channel would make value throw and the join fail. The two receives may be evaluated
    // in either order, and the sum is 3 both ways.
    co_return receiver.try_recv().value() + receiver.try_recv().value();
  });
  runtime.run_until_idle();
  EXPECT_EQ(std::move(task).join(), 3);
}

TEST_F(RuntimeRules, SpawnBlockingOutsideARuntimeFailsClearly) {
  // The coroutine runs on a bare io_context, so there is no runtime around it whose blocking pool
  // could take the job. The failure has to say so.
  EXPECT_DEATH(
      {
        boost::asio::io_context io;
        boost::asio::co_spawn(
            io, []() -> awaitable<int> { co_return co_await spawn_blocking([] { return 1; }); }, boost::asio::detached);
        io.run();
      },
      "spawn_blocking runs outside a runtime task");
}

TEST_F(RuntimeRules, AJoinSetIsUsedOnlyByItsOwner) {
  EXPECT_DEATH(
      {
        Runtime runtime(testing::worker_threads(1));
        JoinSet<int> set(runtime, 2);
        std::thread([&set] { set.spawn([]() -> awaitable<int> { co_return 1; }()); }).join();
      },
      "a JoinSet is used off the thread that owns it");

  // Inside a task, the set follows its task across the runtime's workers.
  Runtime runtime(testing::worker_threads(3));
  // Three workers let the owner resume on a different thread after each wait, while the set must
  // still accept it as the owner.
  auto owner = runtime.spawn([&runtime]() -> awaitable<int> {
    JoinSet<int> set(runtime, 2);
    int sum = 0;
    for (int i = 1; i <= 4; ++i) {
      // The value is a parameter and not a capture: the temporary lambda is gone after this
      // statement, but the coroutine frame keeps its own copies of its parameters.
      set.spawn([](int value) -> awaitable<int> {
        co_await sleep(1ms);
        co_return value;
      }(i));
      // A wait between spawns gives the owner the chance to change workers before it uses the set
      // again. The four results add up to 1 + 2 + 3 + 4 = 10.
      co_await sleep(1ms);
    }
    while (auto joined = co_await set.join_next()) sum += joined->value();
    co_return sum;
  });
  EXPECT_EQ(std::move(owner).join(), 10);
}

TEST_F(RuntimeRules, AThreadCheckerMadeInATaskServesThatTaskAlone) {
  Runtime runtime(testing::worker_threads(3));
  // One channel carries the checker to the other task, the second carries that task's answer back.
  // Shared ownership keeps the checker alive whichever task lets go of it last.
  auto [to_other, from_owner] = unbounded_channel<std::shared_ptr<const ThreadChecker>>();
  auto [answer, answered] = unbounded_channel<bool>();
  auto other = runtime.spawn([from_owner, answer]() -> awaitable<void> {
    // Waits until the owner has made the checker, so the two tasks may start in either order.
    auto checker = co_await recv_async(from_owner);
    (void)answer.send(checker.value()->is_owner());
  });
  // Its steps move between the workers and stay the owner; the other task, on
  // the same runtime, is not.
  auto owner = runtime.spawn([to_other, answered]() -> awaitable<std::vector<bool>> {
    // Created inside the task, so it binds to the task and not to the worker that happens to run
    // this step.
    auto checker = std::make_shared<const ThreadChecker>();
    (void)to_other.send(checker);
    std::vector<bool> owned;
    for (int i = 0; i < 4; ++i) {
      co_await sleep(1ms);
      owned.push_back(checker->is_owner());
    }
    // Adds the other task's answer after the owner's own four. It is the one false in the expected
    // list.
    owned.push_back(co_await recv_async(answered) == true);
    co_return owned;
  });
  EXPECT_EQ(std::move(owner).join(), (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(RuntimeRules, DestroyingARuntimeFromItsOwnTaskFails) {
  EXPECT_DEATH(
      {
        auto* runtime = new Runtime(testing::worker_threads(1));
        auto task = runtime->spawn([runtime]() -> awaitable<void> {
          // The destructor has to wait for the runtime's tasks to end, and this task is itself
          // inside that destructor, so the wait could never finish.
          delete runtime;
          co_return;
        });
        (void)std::move(task).join();
      },
      "destroying a Runtime would block");
}

}  // namespace
}  // namespace orvane::core::runtime
