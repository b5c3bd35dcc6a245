// The learning detail of a segment, built from its events and whatever the
// learning store holds for it (or, failing that, for a related learning).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/learning_detail.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_summary.h"

namespace orvane::total_recall::learning {
namespace learning_detail_test {

constexpr std::int64_t kMorning = 1714550400000;

struct LearningDetail : ::testing::Test {
  test::TempDir config;
  const ReadEpisodeArgs request{"seg-1", kMorning, kMorning + 60'000, {}};
  const std::string stem = total_recall_file_stem("seg-1");

  TotalRecallLearningDetail detail(const ReadEpisodeArgs& args) {
    auto built = build_learning_detail(config.path(), args);
    EXPECT_TRUE(built) << built.error();
    return built.value_or(TotalRecallLearningDetail{});
  }
  TotalRecallLearningDetail detail() { return detail(request); }

  void store_run(const std::string& status, std::vector<TotalRecallLearningStep> steps, const std::string& at = {}) {
    StoredLearningRun run{.run_id = "learn_7", .status = status, .model = "gpt-4o", .steps = std::move(steps)};
    ASSERT_TRUE(write_learning_run(config.path(), at.empty() ? stem : at, run));
  }
  void store_candidates(const std::string& at, std::vector<std::string> evidence) {
    TotalRecallLearningCandidate candidate{.type = "dictionary", .evidence_ids = std::move(evidence), .status = "applied"};
    ASSERT_TRUE(save_learning_candidates(config.path(), at, {candidate}));
  }
  std::vector<std::string> step_states(const TotalRecallLearningDetail& d) {
    std::vector<std::string> out;
    for (const auto& step : d.steps) out.push_back(step.status + ":" + step.detail.value_or("-"));
    return out;
  }
};

TEST_F(LearningDetail, NothingStoredAndNoEvents) {
  EXPECT_EQ(json::write_compact(detail()),
            R"({"episode_id":"seg-1","status":"not_started","status_label":"待学习",)"
            R"("input_stats":{"frames_total":0,"frames_used":0,"events_total":0},"candidates":[],"memory_writes":[],)"
            R"("steps":[{"title":"构建 Episode","status":"completed","detail":"0 张截图，去重后 0 张有效图"},)"
            R"({"title":"生成回忆总结","status":"pending","detail":"等待记忆学习 Agent 写入 summary","tool":"write_recall_summary"},)"
            R"({"title":"提取长期记忆候选","status":"pending","detail":"等待记忆学习 Agent 写入长期记忆候选","tool":"write_memory_candidates"},)"
            R"({"title":"写入长期记忆","status":"pending","tool":"memory_signal_engine"}]})");
}

TEST_F(LearningDetail, SummaryOnlyOrCandidatesOnlyCountAsLearned) {
  ASSERT_TRUE(write_learning_summary(config.path(), "seg-1", "learn_1", "写周报"));
  auto summary_only = detail();
  EXPECT_EQ(summary_only.status, "completed");
  EXPECT_EQ(summary_only.status_label, "已学习");
  EXPECT_EQ(summary_only.summary, "写周报");
  EXPECT_EQ(summary_only.summary_uri, "recall://summary/" + stem + ".md");
  EXPECT_THAT(step_states(summary_only),
              ::testing::ElementsAre("completed:0 张截图，去重后 0 张有效图", "completed:-",
                                     "pending:等待记忆学习 Agent 写入长期记忆候选", "pending:-"));

  std::filesystem::remove(total_recall_summary_path(config.path(), stem));
  store_candidates(stem, {"e1"});
  auto candidates_only = detail();
  EXPECT_EQ(candidates_only.status, "completed");
  EXPECT_EQ(candidates_only.summary_uri, std::nullopt);
  EXPECT_EQ(candidates_only.candidates.size(), 1u);
  EXPECT_THAT(step_states(candidates_only),
              ::testing::ElementsAre("completed:0 张截图，去重后 0 张有效图", "pending:等待记忆学习 Agent 写入 summary",
                                     "completed:-", "completed:-"));
}

TEST_F(LearningDetail, FourEventsWithSharedHashesCountThreeFrames) {
  for (const auto& [id, hash] : std::vector<std::pair<std::string, std::optional<std::uint64_t>>>{
           {"a", 5}, {"b", 5}, {"c", 6}, {"d", std::nullopt}}) {
    TotalRecallEvent event = fixture::make_event(id, kMorning + 1000);
    event.frame_hash = hash;
    ASSERT_TRUE(append_total_recall_event(config.path(), event));
  }
  const auto d = detail();
  EXPECT_EQ(d.input_stats, (TotalRecallLearningInputStats{4, 3, 4}));
  EXPECT_EQ(d.steps[0].detail, "4 张截图，去重后 3 张有效图");
}

TEST_F(LearningDetail, AStoredRunSuppliesItsStatusStepsAndFacts) {
  const TotalRecallLearningStep blank_failure{"调用记忆学习模型", "failed", "  ", std::nullopt, std::nullopt};
  const TotalRecallLearningStep later_failure{"写入总结与长期记忆候选", "failed", "没有总结", std::nullopt, std::nullopt};
  const struct {
    std::string name;
    std::string status;
    std::vector<TotalRecallLearningStep> steps;
    std::string label;
    std::optional<std::string> failure_reason;
    std::size_t step_count;
  } cases[] = {
      {"first failed step blank", "failed", {blank_failure, later_failure}, "学习失败", std::nullopt, 2},
      {"failure detail trimmed", "failed", {{"x", "failed", " 模型超时 \n", std::nullopt, std::nullopt}}, "学习失败",
       "模型超时", 1},
      {"older status", "in_progress", {}, "未知", std::nullopt, 4},
      {"learning", "learning", {later_failure}, "学习中", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    store_run(c.status, c.steps);
    const auto d = detail();
    EXPECT_EQ(d.status, c.status) << c.name;
    EXPECT_EQ(d.status_label, c.label) << c.name;
    EXPECT_EQ(d.failure_reason, c.failure_reason) << c.name;
    EXPECT_EQ(d.steps.size(), c.step_count) << c.name;
    EXPECT_EQ(d.run_id, "learn_7") << c.name;
    EXPECT_EQ(d.model, "gpt-4o") << c.name;
    EXPECT_EQ(d.provider, std::nullopt) << c.name;
  }
  // Default steps for a completed run: the memory step follows the candidates.
  store_run("completed", {});
  EXPECT_EQ(detail().steps[3].status, "pending");
  store_candidates(stem, {"e1"});
  EXPECT_EQ(detail().steps[3].status, "completed");
}

TEST_F(LearningDetail, TheSummaryFileDecidesTheSummaryUri) {
  StoredLearningRun run{.run_id = "learn_7", .status = "completed", .summary_uri = "recall://summary/old.md"};
  ASSERT_TRUE(write_learning_run(config.path(), stem, run));
  EXPECT_EQ(detail().summary_uri, "recall://summary/old.md");
  ASSERT_TRUE(write_learning_summary(config.path(), "seg-1", "learn_7", "总结"));
  EXPECT_EQ(detail().summary_uri, "recall://summary/" + stem + ".md");
  run.summary_uri.reset();
  ASSERT_TRUE(write_learning_run(config.path(), stem, run));
  std::filesystem::remove(total_recall_summary_path(config.path(), stem));
  EXPECT_EQ(detail().summary_uri, std::nullopt);
}

TEST_F(LearningDetail, WithoutOwnFilesARelatedLearningIsShown) {
  const std::string other = total_recall_file_stem("episode-9");
  store_candidates(other, {"e1", "e2"});
  store_run("completed", {{"构建 Episode", "completed", std::nullopt, std::nullopt, std::nullopt}}, other);
  ASSERT_TRUE(write_learning_summary(config.path(), "episode-9", "learn_7", "相关的总结"));
  store_candidates(total_recall_file_stem("unrelated"), {"e9"});

  const ReadEpisodeArgs listed{"seg-1", 0, 0, {"e1", "e2", "e3"}};
  const auto d = detail(listed);
  EXPECT_EQ(d.episode_id, "seg-1");
  EXPECT_EQ(d.run_id, "learn_7");
  EXPECT_EQ(d.summary, "相关的总结");
  EXPECT_EQ(d.summary_uri, "recall://summary/" + other + ".md");
  EXPECT_EQ(d.candidates.size(), 1u);
  EXPECT_EQ(d.steps.size(), 1u);

  // Files of its own end the search.
  ASSERT_TRUE(write_learning_summary(config.path(), "seg-1", "learn_8", "自己的总结"));
  EXPECT_EQ(detail(listed).summary, "自己的总结");
  EXPECT_EQ(detail(listed).run_id, std::nullopt);
}

TEST_F(LearningDetail, AnUnreadableFileFailsTheDetail) {
  // A damaged candidates file is set aside: the detail shows the episode without it.
  test::write_file(total_recall_candidates_path(config.path(), stem), "{");
  const auto shown = build_learning_detail(config.path(), request);
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_TRUE(shown->candidates.empty());
  EXPECT_EQ(shown->status, "not_started");
  test::write_file(total_recall_run_path(config.path(), stem), "[]");
  EXPECT_THAT(build_learning_detail(config.path(), request).error(),
              ::testing::StartsWith("Failed to parse Total Recall learning run: "));
}

}  // namespace learning_detail_test
}  // namespace orvane::total_recall::learning
