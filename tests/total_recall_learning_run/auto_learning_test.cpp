// Automatic learning on a virtual clock: a segment closed by 90 s of quiet
// is learned unasked and its episode moves from closed to learning to the
// run's status; a segment whose run is stored already, or one that waits
// while Total Recall is off, is not learned.
#include <gtest/gtest.h>

#include "learning_run_fixture.h"
#include "log/log.h"
#include "total_recall/auto_learning/segment_state.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall_learning_run/auto_learning.h"

namespace orvane::total_recall::learning_run {
namespace {

using namespace std::chrono_literals;

class AutoLearning : public test_fixture::LearningRunFixture {
 protected:
  AutoLearning() {
    segments = std::make_unique<LearningSegmentState>([this] {
      runtime.spawn(auto_learning_worker(services, *segments, [this] { return switched_on; }));
    });
    // Oldest first, as the capture stores them.
    auto stored = load_total_recall_events(config.path(), 0).value();
    std::reverse(stored.begin(), stored.end());
    for (const TotalRecallEvent& event : stored) {
      EXPECT_TRUE(record_event_in_episode(config.path(), event));
      segments->observe_event(event);
    }
    segments_id = segments->pending().value().id;
    timer = runtime.spawn(run_total_recall_auto_learning(*segments, wall));
  }

  // Both clocks move together, ten seconds at a time as the timer checks.
  void wait(std::chrono::seconds total) {
    for (auto left = total; left > 0s; left -= 10s) pass(10s);
  }
  void pass(std::chrono::seconds step) {
    wall.advance(step);
    runtime.advance(step);
  }
  std::int64_t now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wall.now_utc().time_since_epoch()).count();
  }

  std::optional<TotalRecallEpisode> episode() {
    return load_episode_with_events(config.path(), segments_id).value();
  }
  // The segment's episode as each snapshot showed it, in order.
  std::vector<json::Value> shown() {
    std::vector<json::Value> seen;
    std::lock_guard lock(mutex);
    for (const auto& [name, payload] : emitted) {
      if (name != "total-recall-episode-updated") continue;
      const auto value = json::parse(payload).value();
      if (value["kind"] == "snapshot" && value["episode"]["id"] == segments_id) seen.push_back(value["episode"]);
    }
    return seen;
  }
  // The statuses and closing reasons the page was shown, in order.
  std::vector<std::string> snapshots() {
    std::vector<std::string> seen;
    for (const json::Value& episode : shown()) {
      seen.push_back(episode["status"].get<std::string>() + "/" + episode.value("closed_reason", std::string()));
    }
    return seen;
  }

  bool switched_on = true;
  core::ManualClock wall{std::chrono::system_clock::time_point(std::chrono::milliseconds(test_fixture::kPasteMs + 1000))};
  std::unique_ptr<LearningSegmentState> segments;
  core::runtime::TaskHandle<void> timer;
  std::string segments_id;
};

TEST_F(AutoLearning, QuietClosesTheSegmentBetween90And100SecondsAndItIsLearned) {
  script_a_learning_agent();
  wait(80s);
  EXPECT_TRUE(segments->pending());
  wait(10s);
  runtime.drive_until([&] { return snapshots().size() >= 2; });
  EXPECT_FALSE(segments->pending());
  EXPECT_EQ(snapshots(), (std::vector<std::string>{"learning/quiet_timeout", "completed/quiet_timeout"}));
  const auto learned = episode().value();
  EXPECT_EQ(learned.status, "completed");
  EXPECT_TRUE(learned.run_id);
  EXPECT_EQ(learned.summary_uri, learning::learning_summary_uri(learning::total_recall_file_stem(segments_id)));
}

// Another application's frame closes the segment at once; the page sees its episode
// closed for that reason and learning, then with the run's status, run id and
// summary.
TEST_F(AutoLearning, AClosureIsLearnedAtOnceAndEachStepIsShown) {
  script_a_learning_agent();
  add_event("tr_1714564802000_00000003", test_fixture::kPasteMs + 2000, CaptureTrigger::window_focus, "other",
            "DingTalk");
  const TotalRecallEvent other = load_total_recall_events(config.path(), 0).value().front();
  ASSERT_EQ(other.id, ids.back());
  ASSERT_TRUE(record_event_in_episode(config.path(), other));
  segments->observe_event(other);
  runtime.drive_until([&] { return shown().size() >= 2; });
  EXPECT_EQ(snapshots(), (std::vector<std::string>{"learning/closure", "completed/closure"}));
  const json::Value last = shown().back();
  const learning::StoredLearningRun run =
      learning::read_learning_run(config.path(), learning::total_recall_file_stem(segments_id)).value().value();
  EXPECT_EQ(run.status, "completed");
  EXPECT_EQ(last["run_id"], run.run_id);
  EXPECT_EQ(last["summary_uri"], run.summary_uri.value());
  EXPECT_FALSE(shown().front().contains("run_id"));
  EXPECT_EQ(segments->pending()->event_ids, std::vector<std::string>{other.id});
}

// Away for a moment the segment stays open; away for good it closes at the
// first check more than 10 s after leaving, so 10 to 20 s away.
TEST_F(AutoLearning, LeavingTheTargetClosesTheSegmentBetween10And20SecondsAway) {
  script_a_learning_agent();
  pass(3s);
  segments->mark_target_app_left(now_ms());
  pass(5s);
  segments->clear_target_app_left();
  wait(20s);  // the checks at 10 s and 20 s
  EXPECT_TRUE(segments->pending());

  pass(3s);
  segments->mark_target_app_left(now_ms());
  pass(7s);  // the check 7 s away
  EXPECT_TRUE(segments->pending());
  pass(10s);  // and 17 s away
  EXPECT_FALSE(segments->pending());
  runtime.drive_until([&] { return shown().size() >= 2; });
  EXPECT_EQ(snapshots(), (std::vector<std::string>{"learning/app_leave_timeout", "completed/app_leave_timeout"}));
}

TEST_F(AutoLearning, AStoredFailedRunMarksTheEpisodeAndRunsNothing) {
  learning::StoredLearningRun failed;
  failed.run_id = "learn_1";
  failed.status = "failed";
  ASSERT_TRUE(learning::write_learning_run(config.path(), learning::total_recall_file_stem(segments_id), failed));
  wait(90s);
  runtime.drive_until([&] { return !snapshots().empty(); });
  EXPECT_EQ(snapshots(), (std::vector<std::string>{"failed/"}));
  EXPECT_TRUE(model.requests().empty());
}

TEST_F(AutoLearning, SwitchedOffSkipsWithoutTouchingTheEpisode) {
  switched_on = false;
  log::Capture capture;
  wait(90s);
  runtime.drive_until([&] { return !segments->worker_running(); });
  EXPECT_TRUE(snapshots().empty());
  EXPECT_EQ(episode()->status, "open");
  const auto lines = capture.messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[TotalRecall][AutoLearning] segment " + segments_id + " skipped: total_recall disabled"),
            lines.end());
}

// A restart forgets the pending segment; the episode the last process left
// open is closed at start-up and learned like a quiet one, once.
TEST_F(AutoLearning, AnEpisodeLeftOpenByTheLastProcessIsLearnedAfterARestart) {
  script_a_learning_agent();
  ASSERT_TRUE(update_episode_status(config.path(), "Done:1", "completed", std::nullopt, std::nullopt));
  LearningSegmentState restarted([this, &restarted] {
    runtime.spawn(auto_learning_worker(services, restarted, [] { return true; }));
  });
  auto left_open = close_episodes_left_open(config.path()).value();
  ASSERT_EQ(left_open.size(), 1u);
  EXPECT_EQ(left_open[0].id, segments_id);
  EXPECT_EQ(left_open[0].event_ids, ids);
  EXPECT_EQ(episode()->status, "closed");
  EXPECT_TRUE(close_episodes_left_open(config.path()).value().empty());

  restarted.enqueue(std::move(left_open[0]), kRestartCloseReason);
  runtime.drive_until([&] { return shown().size() >= 2 && !restarted.worker_running(); });
  EXPECT_EQ(snapshots(), (std::vector<std::string>{"learning/quiet_timeout", "completed/quiet_timeout"}));
  EXPECT_EQ(episode()->status, "completed");
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
