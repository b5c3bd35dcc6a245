// Learning a stored episode by hand: what the page is shown of the episode
// before and after the run, and what the episode keeps when the run's detail
// names no run.
#include <gtest/gtest.h>

#include "learning_run_fixture.h"
#include "total_recall/damaged_store.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall_learning_run/episode_learning.h"

namespace orvane::total_recall::learning_run {
namespace {

using json::Value;
using learning::TotalRecallLearningDetail;

class EpisodeLearning : public test_fixture::LearningRunFixture {
 protected:
  EpisodeLearning() {
    auto stored = load_total_recall_events(config.path(), 0).value();
    std::reverse(stored.begin(), stored.end());
    for (const TotalRecallEvent& event : stored) EXPECT_TRUE(record_event_in_episode(config.path(), event));
    episode_id = load_episode_with_events(config.path(), "WeChat:" + std::to_string(test_fixture::kPasteMs))
                     .value()
                     .value()
                     .id;
  }

  Result<TotalRecallLearningDetail> learn(bool retry = false) {
    auto task = runtime.spawn(run_total_recall_episode_learning(services, episode_id, retry));
    runtime.drive_until([&] { return task.is_finished(); });
    return std::move(task).join().value();
  }

  // The episode as each snapshot showed it, in order.
  std::vector<Value> shown() {
    std::vector<Value> seen;
    std::lock_guard lock(mutex);
    for (const auto& [name, payload] : emitted) {
      if (name != "total-recall-episode-updated") continue;
      const Value update = json::parse(payload).value();
      EXPECT_EQ(update["kind"], "snapshot");
      seen.push_back(update["episode"]);
    }
    return seen;
  }

  void learns_what_is_whole(const damaged::DamageCase& damage);

  std::string episode_id;
};

TEST_F(EpisodeLearning, AnOpenEpisodeIsShownClosedForLearningThenWithTheRun) {
  ASSERT_EQ(load_episode_with_events(config.path(), episode_id).value()->status, "open");
  script_a_learning_agent();
  const TotalRecallLearningDetail detail = learn().value();
  EXPECT_EQ(detail.status, "completed");

  const std::vector<Value> seen = shown();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["status"], "learning");
  EXPECT_EQ(seen[0]["closed_reason"], "manual_learning");
  EXPECT_EQ(seen[0]["events"].size(), 2u);
  EXPECT_EQ(seen[1]["status"], "completed");
  EXPECT_EQ(seen[1]["closed_reason"], "manual_learning");
  EXPECT_EQ(seen[1]["run_id"], detail.run_id.value());
  EXPECT_EQ(seen[1]["summary_uri"], detail.summary_uri.value());
}

// The run in flight answers with the detail as stored, which names no run:
// the episode takes its status and keeps the run and summary it had.
TEST_F(EpisodeLearning, ADetailWithoutARunIdKeepsTheEarlierOne) {
  ASSERT_TRUE(update_episode_status(config.path(), episode_id, "completed", "learn_1", "recall://summary/old.md"));
  ASSERT_TRUE(services.in_flight->insert(episode_id));
  const TotalRecallLearningDetail detail = learn(true).value();
  EXPECT_FALSE(detail.run_id);
  EXPECT_TRUE(model.requests().empty());

  const auto episode = load_episode_with_events(config.path(), episode_id).value().value();
  EXPECT_EQ(episode.status, detail.status);
  EXPECT_EQ(episode.run_id, "learn_1");
  EXPECT_EQ(episode.summary_uri, "recall://summary/old.md");
  EXPECT_EQ(episode.closed_reason, "manual_learning");
  EXPECT_EQ(shown().back()["run_id"], "learn_1");
}

// Whatever damage the store took, the whole frames of the episode are learned.
TEST_F(EpisodeLearning, DamagedStoresLearnWhatIsWhole) {
  for (const auto& damage : damaged::kDamageCases) {
    SCOPED_TRACE(damage.what);
    learns_what_is_whole(damage);
  }
}

void EpisodeLearning::learns_what_is_whole(const damaged::DamageCase& damage) {
  const test::TempDir dir;
  services.config_dir = [path = dir.path()]() -> Result<std::filesystem::path> { return path; };
  services.tool_context = [path = dir.path()]() -> Result<agent::ToolContext> {
    agent::ToolContext context;
    context.data_dir = path;
    return context;
  };
  damaged::DamagedStore store(dir.path());
  damage.build(store);
  episode_id = store.episode_id();
  model.clear_routes();
  reply(test_fixture::chat_reply(
      std::nullopt, {{"c1", "write_episode_summary",
                      {{"segment_id", episode_id}, {"run_id", "r"}, {"summary", "用户在项目群里聊天。"}}}}));
  reply(test_fixture::chat_reply("学习完成"));
  const auto detail = learn();
  ASSERT_TRUE(detail) << detail.error();
  EXPECT_EQ(detail->status, "completed") << detail->failure_reason.value_or("");
  EXPECT_EQ(detail->input_stats.events_total, store.whole.size());
  EXPECT_EQ(load_episode_with_events(dir.path(), episode_id).value()->status, "completed");
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
