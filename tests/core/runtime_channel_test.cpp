/*
 * Exercises bounded, unbounded and oneshot channels between plain threads, runtime tasks, and one
 * of each. Threads use the blocking, timed or try forms, while tasks await recv_async and
 * send_async. The step-by-step cases drive a runtime by hand: run_until_idle takes a task to its
 * wait, the test then changes the channel, and a second drive shows whether the task woke. The
 * cases with real workers check only the final outcome, since the order of steps is not fixed
 * there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/runtime/channel.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "runtime_test_helpers.h"

namespace orvane::core::runtime {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

TEST(RuntimeChannel, ErrorTextsAreTheOnesLogged) {
  EXPECT_EQ(describe(SendError::full), "sending on a full channel");
  EXPECT_EQ(describe(SendError::disconnected), "sending on a disconnected channel");
  EXPECT_EQ(describe(SendError::timed_out), "timed out waiting on send operation");
  EXPECT_EQ(describe(RecvError::empty), "receiving on an empty channel");
  EXPECT_EQ(describe(RecvError::disconnected), "receiving on an empty and disconnected channel");
  EXPECT_EQ(describe(RecvError::timed_out), "timed out waiting on receive operation");
}

TEST(RuntimeChannel, BoundedChannelRefusesOrTimesOutWhenFull) {
  // With room for two, 1 and 2 fill the channel, so 3 is refused at once by try_send and after 1ms
  // by send_timeout. Neither refused attempt may leave a value behind: after two receives the
  // channel has to be empty.
  auto [sender, receiver] = bounded_channel<int>(2);
  EXPECT_TRUE(sender.try_send(1).has_value());
  EXPECT_TRUE(sender.send_timeout(2, 1ms).has_value());
  EXPECT_EQ(sender.try_send(3).error(), SendError::full);
  EXPECT_EQ(sender.send_timeout(3, 1ms).error(), SendError::timed_out);

  EXPECT_EQ(receiver.recv(), 1);
  EXPECT_EQ(receiver.recv_timeout(1ms), 2);
  EXPECT_EQ(receiver.try_recv().error(), RecvError::empty);
  EXPECT_EQ(receiver.recv_timeout(1ms).error(), RecvError::timed_out);
}

TEST(RuntimeChannel, UnboundedChannelNeverReportsFull) {
  auto [sender, receiver] = unbounded_channel<int>();
  // Nothing receives during the loop, so all 10000 values pile up, and the first one out is still
  // the first one sent.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(sender.try_send(i).has_value());
  EXPECT_EQ(receiver.try_recv(), 0);
}

TEST(RuntimeChannel, DroppingOneSideDisconnectsTheOther) {
  {
    auto [sender, receiver] = bounded_channel<int>(4);
    Sender<int> second_sender = sender;
    ASSERT_TRUE(sender.send(1).has_value());
    // Assigning an empty Sender releases this handle's share of the sending side. The copy in
    // second_sender keeps the channel connected.
    sender = Sender<int>();
    ASSERT_TRUE(second_sender.send(2).has_value());  // one sender is still there
    second_sender = Sender<int>();
    EXPECT_EQ(receiver.recv(), 1);  // queued values are still delivered
    EXPECT_EQ(receiver.recv(), 2);
    EXPECT_EQ(receiver.recv().error(), RecvError::disconnected);
    // The hour is not waited out: once the channel is drained and has no senders, the result is
    // disconnected at once instead of timed_out.
    EXPECT_EQ(receiver.recv_timeout(1h).error(), RecvError::disconnected);
  }
  {
    auto [sender, receiver] = bounded_channel<int>(1);
    // The only receiver goes while the slot is free, so both sends fail because of the lost side
    // and not for lack of room.
    receiver = Receiver<int>();
    EXPECT_EQ(sender.try_send(1).error(), SendError::disconnected);
    EXPECT_EQ(sender.send(1).error(), SendError::disconnected);
  }
}

TEST(RuntimeChannel, CloseWakesBlockedThreadsOnBothSides) {
  // One channel is filled so that a send has to wait, the other stays empty so that a receive has
  // to wait.
  auto [sender, receiver] = bounded_channel<int>(1);
  auto [empty_sender, empty_receiver] = bounded_channel<int>(1);
  ASSERT_TRUE(sender.send(1).has_value());

  std::thread blocked_sender([&] { EXPECT_EQ(sender.send(2).error(), SendError::disconnected); });
  std::thread blocked_receiver([&] { EXPECT_EQ(empty_receiver.recv().error(), RecvError::disconnected); });
  // The threads may not have reached their calls yet. That does not change the result, because a
  // call that starts after the close fails with disconnected too. Each channel is closed from the
  // side opposite to the waiting thread.
  receiver.close();
  empty_sender.close();
  blocked_sender.join();
  blocked_receiver.join();

  EXPECT_EQ(receiver.try_recv(), 1);  // what was queued before the close
  // Once the queued 1 is taken, a closed channel reports disconnected where an open one would
  // report empty.
  EXPECT_EQ(receiver.try_recv().error(), RecvError::disconnected);
}

TEST(RuntimeChannel, CloseWakesTaskWaitingToReceive) {
  Runtime runtime(testing::driven_virtual_time());
  auto [sender, receiver] = bounded_channel<int>(1);
  // The init capture gives the task its own copy of the receiver, so its wait does not depend on
  // the handle in the test body.
  auto waiting = runtime.spawn([receiver = receiver]() -> awaitable<std::expected<int, RecvError>> {
    co_return co_await recv_async(receiver);
  });
  // Brings the task to its wait first, so the close has to wake it and is not just noticed on
  // arrival.
  runtime.run_until_idle();
  ASSERT_FALSE(waiting.is_finished());

  sender.close();
  runtime.run_until_idle();
  ASSERT_TRUE(waiting.is_finished());
  // The task itself ends normally, so join holds a value, and the arrow reaches the channel's own
  // result inside it.
  EXPECT_EQ(std::move(waiting).join()->error(), RecvError::disconnected);
}

TEST(RuntimeChannel, TaskSendWaitsForRoomThatAThreadMakes) {
  Runtime runtime(testing::driven_virtual_time());
  auto [sender, receiver] = bounded_channel<int>(1);
  // Takes the only slot, which forces send_async in the task to wait.
  ASSERT_TRUE(sender.send(1).has_value());
  auto sending = runtime.spawn([sender = sender]() -> awaitable<std::expected<void, SendError>> {
    co_return co_await send_async(sender, 2);
  });
  runtime.run_until_idle();
  ASSERT_FALSE(sending.is_finished());

  // Frees the slot from outside the runtime. The next drive lets the waiting task place its 2 and
  // finish.
  EXPECT_EQ(receiver.try_recv(), 1);
  runtime.run_until_idle();
  ASSERT_TRUE(sending.is_finished());
  EXPECT_TRUE(std::move(sending).join()->has_value());
  EXPECT_EQ(receiver.try_recv(), 2);
}

TEST(RuntimeChannel, AbortedReceiverLeavesTheValueForOthers) {
  Runtime runtime(testing::driven_virtual_time());
  auto [sender, receiver] = bounded_channel<int>(1);
  auto waiting = runtime.spawn([receiver = receiver]() -> awaitable<void> { (void)co_await recv_async(receiver); });
  runtime.run_until_idle();
  // Ends a task parked in recv_async. If its wait could still claim a value, the 5 sent below
  // would be lost with it and the last try_recv would find nothing.
  waiting.abort();
  EXPECT_EQ(std::move(waiting).join().error().kind, JoinError::Kind::aborted);

  ASSERT_TRUE(sender.try_send(5).has_value());
  runtime.run_until_idle();
  EXPECT_EQ(receiver.try_recv(), 5);
}

TEST(RuntimeChannel, ManyProducersAndConsumersDeliverEachValueOnce) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 2000;
  Runtime runtime(testing::worker_threads(2));
  // Eight slots for 10000 values make producers wait for room again and again, which exercises
  // wake-ups between threads and tasks.
  auto [sender, receiver] = bounded_channel<int>(8);

  // Two tasks and two threads call keep at the same time, so the set needs a lock. A multiset
  // keeps duplicates, so a value delivered twice would show.
  std::mutex received_mutex;
  std::multiset<int> received;
  auto keep = [&](int value) {
    std::lock_guard lock(received_mutex);
    received.insert(value);
  };
  std::vector<TaskHandle<void>> consuming_tasks;
  for (int i = 0; i < 2; ++i) {
    consuming_tasks.push_back(runtime.spawn([receiver = receiver, &keep]() -> awaitable<void> {
      while (auto value = co_await recv_async(receiver)) keep(*value);
    }));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([receiver = receiver, &keep] {
      while (auto value = receiver.recv()) keep(*value);
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([sender = sender, p] {
      // Each producer sends a range of its own: producer 3 covers 6000 to 7999, and the producing
      // task below continues with 8000 to 9999.
      for (int i = 0; i < kPerProducer; ++i) ASSERT_TRUE(sender.send(p * kPerProducer + i).has_value());
    });
  }
  // A task produces too.
  auto producing_task = runtime.spawn([sender = sender]() -> awaitable<void> {
    for (int i = 0; i < kPerProducer; ++i) (void)co_await send_async(sender, kProducers * kPerProducer + i);
  });
  // Drops the test's own handles. The consumers loop until the channel is disconnected, so a
  // sender kept here would leave them, and the joins below, waiting for good.
  sender = Sender<int>();
  receiver = Receiver<int>();

  ASSERT_TRUE(std::move(producing_task).join().has_value());
  // The consuming threads come first in the vector. Their joins return once the producers, which
  // run on meanwhile, have finished and released their senders.
  for (auto& thread : threads) thread.join();
  for (auto& task : consuming_tasks) ASSERT_TRUE(std::move(task).join().has_value());

  std::multiset<int> expected;
  // Five producers of 2000 values each give 0 to 9999, every number once.
  for (int i = 0; i < (kProducers + 1) * kPerProducer; ++i) expected.insert(i);
  EXPECT_EQ(received, expected);
}

TEST(RuntimeOneshot, DeliversOneValueOrReportsTheLostSide) {
  {
    auto [sender, receiver] = oneshot<std::string>();
    // send is called on an rvalue because it uses up the sender; a oneshot carries a single value.
    ASSERT_TRUE(std::move(sender).send("done").has_value());
    EXPECT_EQ(receiver.recv(), "done");
    // With the value taken and the sender used up, nothing more can come, so the result is
    // disconnected and not empty.
    EXPECT_EQ(receiver.try_recv().error(), RecvError::disconnected);
  }
  {
    auto [sender, receiver] = oneshot<std::string>();
    // The sender is still alive here, so the wait runs out instead of reporting a lost side.
    EXPECT_EQ(receiver.recv_timeout(1ms).error(), RecvError::timed_out);
    sender = OneshotSender<std::string>();  // dropped without sending
    EXPECT_EQ(receiver.recv().error(), RecvError::disconnected);
  }
  {
    auto [sender, receiver] = oneshot<std::string>();
    receiver = OneshotReceiver<std::string>();
    EXPECT_EQ(std::move(sender).send("late").error(), SendError::disconnected);
  }
}

TEST(RuntimeOneshot, TaskAwaitsAValueSentFromAThread) {
  Runtime runtime(testing::worker_threads(1));
  auto [sender, receiver] = oneshot<int>();
  auto waiting = runtime.spawn([receiver = std::move(receiver)]() -> awaitable<int> {
    // A lost sender would turn into -1, which cannot be mistaken for the 9 that is sent.
    co_return (co_await recv_async(receiver)).value_or(-1);
  });
  // The value may be sent before or after the task starts to wait, and both orders must end in 9.
  std::thread([sender = std::move(sender)]() mutable { (void)std::move(sender).send(9); }).join();
  EXPECT_EQ(std::move(waiting).join(), 9);
}

}  // namespace
}  // namespace orvane::core::runtime
