/*
 * Feeds events at chosen times into a LearningSegmentState and checks when a segment is queued,
 * for what reason, and how often the worker callback runs. An event joins the pending segment, or
 * closes it into the queue when the gap is too long or the activity changes. take_due hands the
 * pending segment over once a timeout has passed, and take_for_worker empties the queue. Ids
 * already handed over are remembered across these paths, so the same segment is not queued twice.
 * Times are passed in as milliseconds, which lets the tests probe both sides of a limit without
 * waiting.
 */
#include "total_recall/auto_learning/segment_state.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace orvane::total_recall {
namespace {

constexpr std::int64_t kT0 = fixture::kMay1Noon;

// The key decides the segment's id: the part before the colon, then the time of the first event.
// "WeChat:Alice" and "WeChat:Bob" therefore both give "WeChat:" ids, which differ only in their
// times.
TotalRecallEvent chat_event(std::string id, std::int64_t at, CaptureTrigger trigger = CaptureTrigger::click,
                            std::string key = "WeChat:Alice") {
  TotalRecallEvent event = fixture::make_event(std::move(id), at);
  event.trigger = trigger;
  event.conversation_key = std::move(key);
  return event;
}

struct Segments : ::testing::Test {
  // Declared before state, so the counter is initialised before the callback that increments it
  // can exist.
  int workers_started = 0;
  LearningSegmentState state{[this] { ++workers_started; }};

  std::vector<std::string> queued_reasons() const {
    std::vector<std::string> reasons;
    for (const auto& queued : state.queued()) reasons.push_back(queued.segment.id + " " + queued.reason);
    return reasons;
  }
};

TEST_F(Segments, GapsCloseASegmentOnlyPastTheirLimits) {
  struct Case {
    const char* what;
    std::int64_t gap_ms;
    CaptureTrigger trigger;
    bool closes;
  };
  const Case cases[] = {
      {"170 s of one activity", 170'000, CaptureTrigger::click, false},
      {"181 s", 181'000, CaptureTrigger::click, true},
      {"window_focus at 29,999 ms", 29'999, CaptureTrigger::window_focus, false},
      {"window_focus at 30,000 ms", 30'000, CaptureTrigger::window_focus, true},
  };
  for (const auto& c : cases) {
    // A new state for each case keeps one case's pending segment out of the next. It is built
    // without a callback, so closing must also work with no worker to start.
    LearningSegmentState fresh;
    fresh.observe_event(chat_event("a", kT0));
    fresh.observe_event(chat_event("b", kT0 + c.gap_ms, c.trigger));
    EXPECT_EQ(fresh.queued().size(), c.closes ? 1u : 0u) << c.what;
    // After a closure the second event alone forms the new pending segment; otherwise both events
    // share the old one.
    EXPECT_EQ(fresh.pending()->event_ids.size(), c.closes ? 1u : 2u) << c.what;
  }
}

TEST_F(Segments, AnotherActivityClosesThePendingSegmentAndStartsTheWorkerOnce) {
  state.observe_event(chat_event("a", kT0));
  state.observe_event(chat_event("b", kT0 + 1000, CaptureTrigger::click, "Lark:Team"));
  state.observe_event(chat_event("c", kT0 + 2000, CaptureTrigger::click, "WeChat:Bob"));
  EXPECT_EQ(queued_reasons(), (std::vector<std::string>{"WeChat:" + std::to_string(kT0) + " closure",
                                                        "Lark:" + std::to_string(kT0 + 1000) + " closure"}));
  EXPECT_EQ(state.pending()->id, "WeChat:" + std::to_string(kT0 + 2000));
  EXPECT_EQ(workers_started, 1) << "a running worker reaches later segments itself";
}

TEST_F(Segments, QuietAndLeaveTimeoutsFireAtTheirMilliseconds) {
  state.observe_event(chat_event("a", kT0));
  EXPECT_FALSE(state.take_due(kT0 + 89'999));
  const auto quiet = state.take_due(kT0 + 90'000);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->reason, "quiet_timeout");

  state.observe_event(chat_event("b", kT0 + 100'000));
  // The leave falls due at kT0 + 111,000, only 11 s after event b, so the 90 s quiet limit cannot
  // be what fires.
  const std::int64_t left = kT0 + 101'000;
  state.mark_target_app_left(left);
  state.mark_target_app_left(left + 5'000);  // a second leave does not move the mark
  EXPECT_EQ(state.left_app_at(), left);
  EXPECT_FALSE(state.take_due(left + 9'999));
  const auto leave = state.take_due(left + 10'000);
  ASSERT_TRUE(leave);
  EXPECT_EQ(leave->reason, "app_leave_timeout");
  EXPECT_FALSE(state.left_app_at());
}

TEST_F(Segments, LeavingWithoutAPendingSegmentMarksNothing) {
  state.mark_target_app_left(kT0);
  EXPECT_FALSE(state.left_app_at());
  state.observe_event(chat_event("a", kT0));
  state.mark_target_app_left(kT0 + 1);
  state.clear_target_app_left();
  // 20 s is past the 10 s leave limit but short of the 90 s quiet limit, so a mark left behind
  // would show here.
  EXPECT_FALSE(state.take_due(kT0 + 20'000));
}

TEST_F(Segments, TheQueueKeepsThe256NewestAndAHandedOverIdOnce) {
  // Ids run from k:0 to k:256, one more than the queue holds, so k:0 is dropped.
  for (int i = 0; i < 257; ++i) state.enqueue({"k", "k:" + std::to_string(i), {}, i, i}, "closure");
  const auto queued = state.queued();
  ASSERT_EQ(queued.size(), 256u);
  EXPECT_EQ(queued.front().segment.id, "k:1");
  state.enqueue({"k", "k:5", {}, 5, 5}, "closure");
  EXPECT_EQ(state.queued().size(), 256u) << "an id handed over is not queued twice";
  state.enqueue({"k", "k:0", {}, 0, 0}, "closure");
  EXPECT_EQ(state.queued().back().segment.id, "k:0") << "the dropped segment's id was released";
}

TEST_F(Segments, TheWorkerStopsUnderTheLockSoALaterSegmentStartsAnother) {
  state.enqueue({"k", "k:1", {}, 1, 1}, "closure");
  ASSERT_TRUE(state.take_for_worker());
  // Finding the queue empty also ends the worker's run. With a separate later step, a segment
  // queued in between would see a running worker and wait with nobody to take it.
  EXPECT_FALSE(state.take_for_worker());
  EXPECT_FALSE(state.worker_running());
  state.enqueue({"k", "k:2", {}, 2, 2}, "closure");
  EXPECT_EQ(workers_started, 2);
}

TEST_F(Segments, AHandedOverPendingSegmentIsNeitherDueNorClosedAgain) {
  state.observe_event(chat_event("a", kT0));
  const std::string id = state.pending()->id;
  // The segment stays pending after this, so both ways of handing it over, the timeout and the
  // closure, have to check its id.
  state.enqueue(*state.pending(), "closure");
  EXPECT_FALSE(state.take_due(kT0 + 200'000));
  state.observe_event(chat_event("b", kT0 + 1, CaptureTrigger::click, "Lark:x"));
  EXPECT_EQ(state.queued().size(), 1u) << "the closed segment was handed over already";
  state.finish(id);
}

TEST_F(Segments, ResetForgetsEverything) {
  state.observe_event(chat_event("a", kT0));
  state.mark_target_app_left(kT0);
  state.enqueue({"k", "k:1", {}, 1, 1}, "closure");
  state.reset();
  EXPECT_FALSE(state.pending());
  EXPECT_FALSE(state.left_app_at());
  EXPECT_TRUE(state.queued().empty());
  state.enqueue({"k", "k:1", {}, 1, 1}, "closure");
  EXPECT_EQ(state.queued().size(), 1u) << "handed-over ids are gone too";
}

}  // namespace
}  // namespace orvane::total_recall
