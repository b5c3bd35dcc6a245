// The one running chat and the one pending approval on an owner-driven
// runtime with virtual time: claims, stops before and after the task exists,
// waits that a stop ends on the same tick, and approvals answered, answered
// twice, answered late, abandoned and refused.
#include <gtest/gtest.h>

#include "chat/approvals.h"
#include "chat/events.h"
#include "chat/running_chat.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "support/fake_event_delivery.h"

namespace orvane::chat {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;

// Every test gets its own runtime, bus and slots. With no worker threads and virtual time, a
// spawned task moves only while the test calls run_until_idle or advance, so each check between
// those calls sees a settled state.
struct ChatTasks : ::testing::Test {
  ChatTasks() {
    // The payload is a view, so it is copied into a string here. Tests compare the whole vector,
    // which pins the number and the order of events as well as their text.
    bus.listen(std::string(kChatEventName), [this](std::string_view payload) { events.emplace_back(payload); });
  }
  // Returns a Result so that run_until_stopped can hand back either this value or its own
  // "cancelled" error through one type.
  static awaitable<Result<int>> sleep_then(std::chrono::nanoseconds duration, int value) {
    co_await core::runtime::sleep(duration);
    co_return value;
  }
  // The tests that use this advance the clock by little more than ten minutes, so the 24 hours
  // never run out and a finished task can only have been aborted.
  static awaitable<int> sleep_forever() {
    co_await core::runtime::sleep(24h);
    co_return 0;
  }
  // The id of the last "approval_requested".
  std::string requested_id() const {
    // Searches from the newest event back, because a test may make a second request after the
    // first was resolved. Without any request the id is empty.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      auto payload = nlohmann::json::parse(*it);
      if (payload["type"] == "approval_requested") return payload["approval_id"];
    }
    return {};
  }
  // Compared as text, so the key order here has to match what the slot emits.
  std::string resolved(const std::string& id) const { return R"({"type":"approval_resolved","approval_id":")" + id + "\"}"; }

  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<test::FakeEventDelivery> delivery = std::make_shared<test::FakeEventDelivery>();
  // Takes the delivery declared above it; members are initialised in declaration order, so the two
  // cannot be swapped.
  core::EventBus bus{delivery};
  std::vector<std::string> events;
  RunningChatSlot slot;
  ChatApprovalSlot approvals;
};

TEST_F(ChatTasks, OneRunAtATimeAndOnlyTheFirstStopCounts) {
  EXPECT_FALSE(slot.stop());
  EXPECT_EQ(slot.busy_message(), std::nullopt);
  auto claim = slot.start();
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->run_id.size(), 36u);
  // A refused claim leaves the first one in place: its token is still unset below.
  EXPECT_EQ(slot.start().error(), "已有助理任务正在运行，请先停止当前任务");
  EXPECT_EQ(slot.busy_message(), "已有助理任务正在运行，请先停止当前任务");
  EXPECT_FALSE(claim->cancel.is_cancelled());

  // Only the first stop reports true. The slot stays occupied after it, and finish is what frees
  // it.
  EXPECT_TRUE(slot.stop());
  EXPECT_FALSE(slot.stop());
  EXPECT_TRUE(claim->cancel.is_cancelled());
  // Freeing the slot needs the id of the run that holds it, so a run that ends late cannot release
  // a claim that is not its own.
  EXPECT_FALSE(slot.finish("another run"));
  EXPECT_TRUE(slot.finish(claim->run_id));
  EXPECT_FALSE(slot.finish(claim->run_id));
  EXPECT_TRUE(slot.start());
}

TEST_F(ChatTasks, AStopBeforeTheTaskExistsAbortsItAsItIsAttached) {
  auto claim = slot.start().value();
  ASSERT_TRUE(slot.stop());
  auto task = runtime.spawn(sleep_forever());
  // Lets the task start and suspend in its sleep, so the abort below meets a task that is already
  // waiting.
  runtime.run_until_idle();
  // A foreign run id is refused and, although a stop is on record, the task handed in is left
  // running.
  EXPECT_FALSE(slot.attach_abort("another run", task));
  runtime.run_until_idle();
  EXPECT_FALSE(task.is_finished());
  EXPECT_TRUE(slot.attach_abort(claim.run_id, task));
  runtime.run_until_idle();
  EXPECT_EQ(std::move(task).join().error().kind, core::runtime::JoinError::Kind::aborted);
}

TEST_F(ChatTasks, AStopAbortsTheAttachedTaskAndEndsAWaitOnTheSameTick) {
  auto claim = slot.start().value();
  // One stop has to end two things: this wait through the cancel token, and the attached task
  // below through its abort handle.
  auto wait = runtime.spawn(run_until_stopped(claim.cancel, sleep_then(1h, 7)));
  auto run = runtime.spawn(sleep_forever());
  ASSERT_TRUE(slot.attach_abort(claim.run_id, run));
  runtime.advance(10min);
  EXPECT_FALSE(wait.is_finished());
  ASSERT_TRUE(slot.stop());
  runtime.run_until_idle();  // no time passes
  ASSERT_TRUE(wait.is_finished());
  // The wait itself joins normally and carries "cancelled" as its inner result, while the aborted
  // run has no result and fails at the join.
  EXPECT_EQ(std::move(wait).join().value().error(), "cancelled");
  EXPECT_EQ(std::move(run).join().error().kind, core::runtime::JoinError::Kind::aborted);

  // Work that ends first keeps its result; a flag already set never starts it.
  core::runtime::CancellationToken fresh;
  auto finished = runtime.spawn(run_until_stopped(fresh, sleep_then(1s, 3)));
  runtime.advance(1s);
  EXPECT_EQ(std::move(finished).join().value().value(), 3);
  // The token is still set from the stop above. A zero sleep would give 4 at once if it were
  // started, so "cancelled" shows that the flag is looked at first.
  auto never = runtime.spawn(run_until_stopped(claim.cancel, sleep_then(0s, 4)));
  runtime.run_until_idle();
  EXPECT_EQ(std::move(never).join().value().error(), "cancelled");
}

TEST_F(ChatTasks, ABrokenSlotRefusesClaimsAndStops) {
  // The exception passes through to the caller and leaves the slot unusable: start and
  // busy_message then give the same error, and stop and finish report false.
  EXPECT_THROW(slot.break_for_test([] { throw std::runtime_error("holder failed"); }), std::runtime_error);
  EXPECT_EQ(slot.start().error(), "助理取消状态不可用");
  EXPECT_FALSE(slot.stop());
  EXPECT_FALSE(slot.finish("x"));
  EXPECT_EQ(slot.busy_message(), "助理取消状态不可用");
}

TEST_F(ChatTasks, StreamedTextEmittersSendWhatChanged) {
  // Four calls give three events: the empty delta and the flush with zero characters and no text
  // send nothing, and the last flush sends the reasoning count before the text.
  emit_assistant_text_delta(bus, "");
  emit_assistant_text_delta(bus, "你好");
  flush_chat_deltas(bus, {0, std::nullopt});
  flush_chat_deltas(bus, {5, "你好，世界"});
  EXPECT_EQ(events, (std::vector<std::string>{R"({"type":"assistant_delta","text":"你好"})",
                                              R"({"type":"reasoning_delta","delta_chars":5})",
                                              R"({"type":"assistant_delta","text":"你好，世界"})"}));
}

TEST_F(ChatTasks, AnAnsweredApprovalResolvesOnceAndASecondRequestIsRefused) {
  auto first = runtime.spawn(request_chat_approval(approvals, bus, "call-1", "shell", {{"command", "rm x"}}));
  runtime.run_until_idle();
  const std::string id = requested_id();
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(events.back(), R"({"type":"approval_requested","approval_id":")" + id +
                               R"(","tool_call_id":"call-1","tool":"shell","arguments":{"command":"rm x"}})");

  // Refused at once and without an event, so the first request stays the only one shown.
  auto second = runtime.spawn(request_chat_approval(approvals, bus, "call-2", "shell", nullptr));
  runtime.run_until_idle();
  EXPECT_EQ(std::move(second).join().value().error(), "已有一项助理操作正在等待审批");
  EXPECT_EQ(events.size(), 1u);

  EXPECT_EQ(resolve_chat_approval_request(approvals, "wrong", true).error(), "这项审批已失效");
  EXPECT_TRUE(approvals.is_pending());
  EXPECT_TRUE(resolve_chat_approval_request(approvals, id, false));
  // No task has run since the first answer, so the id is spent by the answer itself and not by the
  // waiter waking up.
  EXPECT_EQ(resolve_chat_approval_request(approvals, id, true).error(), "这项审批已失效");
  runtime.run_until_idle();
  EXPECT_EQ(std::move(first).join().value().value(), ChatApprovalDecision::rejected);
  EXPECT_EQ(events, (std::vector<std::string>{events.front(), resolved(id)}));
}

TEST_F(ChatTasks, AStoppedWaitEmptiesTheSlotAndEmitsOneResolution) {
  core::runtime::CancellationToken stop;
  auto waiting = runtime.spawn(run_until_stopped(stop, request_chat_approval(approvals, bus, "c", "write_file", {})));
  runtime.advance(5h);  // no time limit
  const std::string id = requested_id();
  ASSERT_FALSE(waiting.is_finished());
  // Nobody answered, so the resolution event below comes from the ended wait giving up its place
  // in the slot.
  stop.cancel();
  runtime.run_until_idle();
  EXPECT_EQ(std::move(waiting).join().value().error(), "cancelled");
  EXPECT_EQ(events, (std::vector<std::string>{events.front(), resolved(id)}));
  EXPECT_FALSE(approvals.is_pending());
  EXPECT_EQ(resolve_chat_approval_request(approvals, id, true).error(), "这项审批已失效");

  auto next = runtime.spawn(request_chat_approval(approvals, bus, "c2", "write_file", {}));
  runtime.run_until_idle();
  EXPECT_TRUE(resolve_chat_approval_request(approvals, requested_id(), true));
  runtime.run_until_idle();
  EXPECT_EQ(std::move(next).join().value().value(), ChatApprovalDecision::approved);
}

TEST_F(ChatTasks, AnAnswerForAWaiterThatIsGoneSaysTheTaskEnded) {
  // Opened directly, without request_chat_approval, so the guard and the answer can be dropped
  // separately and no request event is sent.
  auto opened = approvals.open(bus);
  ASSERT_TRUE(opened);
  const std::string id = opened->guard.approval_id();
  { auto dropped = std::move(opened->answer); }
  // The receiving end was destroyed at the end of the block above. The answer is refused with its
  // own message, yet the slot is emptied.
  EXPECT_EQ(resolve_chat_approval_request(approvals, id, true).error(), "这项审批对应的助理任务已经结束");
  EXPECT_FALSE(approvals.is_pending());
  opened->guard.release();  // finds nothing: no event
  EXPECT_TRUE(events.empty());
}

TEST_F(ChatTasks, AnApprovalThatCannotBeShownIsReleasedAndFails) {
  // Only the next delivery fails. That is the request; the resolution after it gets through and is
  // the single recorded event.
  delivery->fail_next("window gone");
  auto request = runtime.spawn(request_chat_approval(approvals, bus, "c", "shell", {}));
  runtime.run_until_idle();
  const auto failed = std::move(request).join().value();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("显示助理审批请求失败: ")) << failed.error();
  EXPECT_NE(failed.error().find("window gone"), std::string::npos);
  EXPECT_FALSE(approvals.is_pending());
  ASSERT_EQ(events.size(), 1u);  // the request never reached a window; the release did
  EXPECT_TRUE(events[0].starts_with(R"({"type":"approval_resolved")"));

  // Once broken, the slot refuses new requests and answers with the same message, before any id is
  // compared.
  EXPECT_THROW(approvals.break_for_test([] { throw std::runtime_error("holder failed"); }), std::runtime_error);
  auto refused = runtime.spawn(request_chat_approval(approvals, bus, "c", "shell", {}));
  runtime.run_until_idle();
  EXPECT_EQ(std::move(refused).join().value().error(), "助理审批状态不可用");
  EXPECT_EQ(resolve_chat_approval_request(approvals, "x", true).error(), "助理审批状态不可用");
}

}  // namespace
}  // namespace orvane::chat
