// The learning store: stems, summaries, the lookups over stored runs, the
// removal of a key's files and start-up recovery over a fixture runs folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "log/log.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/event_stats.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_store.h"
#include "total_recall/learning/learning_summary.h"
#include "total_recall/learning/startup_recovery.h"

namespace orvane::total_recall::learning {
namespace learning_store_test {

namespace fs = std::filesystem;

TEST(LearningFileStem, SlugAndDigest) {
  const struct {
    std::string key;
    std::string stem;
  } cases[] = {
      {"abc", "abc-ba7816bf"},
      {"", "episode-e3b0c442"},
      {"会议记录", "episode-224e3ec6"},
      {"x会y", "x-y-c75f85d4"},  // one "-" per character, not per byte
      {"segment 1.2", "segment-1-2-f28f3b05"},
      {"--a--", "a-971a854a"},
      {"Seg_A/b", "Seg_A-b-f1d9aa1e"},  // case kept
      {"a b", "a-b-c8687a08"},
      {"a.b", "a-b-2e7336dc"},  // same slug, own digest
      {std::string(70, 'a'), std::string(60, 'a') + "-6bd5e503"},
      {std::string(59, 'a') + " b", std::string(59, 'a') + "--9d2d5182"},  // nothing trimmed after the cut
  };
  for (const auto& c : cases) EXPECT_EQ(total_recall_file_stem(c.key), c.stem) << c.key;
  EXPECT_EQ(total_recall_run_path("/cfg", "a-1"), fs::path("/cfg/memory/.total-recall/agent/runs/a-1.json"));
  EXPECT_EQ(total_recall_summary_path("/cfg", "a-1"), fs::path("/cfg/memory/.total-recall/agent/summaries/a-1.md"));
  EXPECT_EQ(total_recall_candidates_path("/cfg", "a-1"),
            fs::path("/cfg/memory/.total-recall/agent/candidates/a-1.json"));
}

TEST(LearningSummary, WrittenWithEscapedFrontMatterAndReadBackTrimmed) {
  test::TempDir config;
  const auto written = write_learning_summary(config.path(), "abc", R"(learn_"1"\x)", "\n  用户在写周报。\n第二行  \n");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->uri, "recall://summary/abc-ba7816bf.md");
  EXPECT_EQ(written->masked, 0u);
  const fs::path path = total_recall_summary_path(config.path(), "abc-ba7816bf");
  EXPECT_EQ(test::read_file(path),
            "---\nepisode_id: \"abc\"\nrun_id: \"learn_\\\"1\\\"\\\\x\"\n---\n\n用户在写周报。\n第二行\n");
  EXPECT_EQ(read_learning_summary(path).value(), std::optional<std::string>("用户在写周报。\n第二行"));

  // A blank summary is refused and the earlier file kept.
  EXPECT_EQ(write_learning_summary(config.path(), "abc", "learn_2", " \n\t\n").error(), "summary 不能为空");
  EXPECT_THAT(test::read_file(path), ::testing::HasSubstr("用户在写周报。"));

  // Read back with the run that wrote it, its quotes undone.
  const auto stored = read_episode_summary(config.path(), "abc-ba7816bf").value().value();
  EXPECT_EQ(stored.body, "用户在写周报。\n第二行");
  EXPECT_EQ(stored.run_id, R"(learn_"1"\x)");
  EXPECT_EQ(read_episode_summary(config.path(), "none-00000000").value(), std::nullopt);
}

// A summary that is a link to a file outside the store is not read.
TEST(LearningSummary, ALinkOutOfTheStoreIsRefused) {
  test::TempDir config;
  test::TempDir outside;
  test::write_file(outside / "private.md", "---\nrun_id: \"x\"\n---\n\n别处的文字\n");
  const fs::path path = total_recall_summary_path(config.path(), "abc-ba7816bf");
  fs::create_directories(path.parent_path());
  fs::create_symlink(outside / "private.md", path);
  EXPECT_EQ(read_episode_summary(config.path(), "abc-ba7816bf").error(),
            "Failed to read Total Recall summary: Invalid Total Recall path");
}

TEST(LearningSummary, BodyRules) {
  test::TempDir config;
  const struct {
    std::string name;
    std::string file;
    std::string body;
  } cases[] = {
      {"no front matter", "  plain text\n", "plain text"},
      {"front matter without a closing line", "---\nepisode_id: \"a\"\nbody", "---\nepisode_id: \"a\"\nbody"},
      {"closing line ends the front matter", "---\nx: 1\n---\n\nbody\n", "body"},
      {"only dashes", "---", "---"},
  };
  for (const auto& c : cases) {
    test::write_file(config / "s.md", c.file);
    EXPECT_EQ(read_learning_summary(config / "s.md").value(), std::optional(c.body)) << c.name;
  }
  EXPECT_EQ(read_learning_summary(config / "missing.md").value(), std::optional<std::string>{});
  test::write_file(config / "bad.md", "\xc3");
  EXPECT_THAT(read_learning_summary(config / "bad.md").error(),
              ::testing::StartsWith("Failed to read Total Recall summary: "));
}

std::string run_text(const std::string& status, const std::string& usage = {}) {
  return R"({"run_id":"learn_1","status":")" + status + R"(")" + (usage.empty() ? "" : R"(,"usage":)" + usage) + "}";
}

std::string usage_text(std::uint64_t input, std::uint64_t output, std::uint64_t total) {
  return R"({"input_tokens":)" + std::to_string(input) + R"(,"output_tokens":)" + std::to_string(output) +
         R"(,"total_tokens":)" + std::to_string(total) + "}";
}

TEST(LearningRunLookups, StatusOfAKeyAndSaturatingUsageTotals) {
  test::TempDir config;
  const fs::path runs = learning_runs_dir(config.path());
  const auto totals = [&] {
    const auto sums = sum_learning_run_usage(config.path()).value();
    return std::array{sums.input_tokens, sums.output_tokens, sums.total_tokens};
  };
  EXPECT_EQ(totals(), (std::array<std::uint64_t, 3>{0, 0, 0}));
  EXPECT_EQ(stored_learning_run_status(config.path(), "abc"), std::nullopt);

  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  test::write_file(runs / "abc-ba7816bf.json", run_text("learning", usage_text(max - 1, 1, 5)));
  test::write_file(runs / "b.json", run_text("failed", usage_text(7, 2, 9)));
  test::write_file(runs / "c.json", run_text("completed"));  // no usage
  test::write_file(runs / "d.JSON", run_text("completed", usage_text(100, 100, 200)));
  test::write_file(runs / "e.txt", run_text("completed", usage_text(100, 100, 200)));
  test::write_file(runs / "f.json", "{");
  EXPECT_EQ(totals(), (std::array<std::uint64_t, 3>{max, 3, 14}));
  EXPECT_EQ(stored_learning_run_status(config.path(), "abc"), "learning");

  test::write_file(runs / "abc-ba7816bf.json", "not json");
  EXPECT_EQ(stored_learning_run_status(config.path(), "abc"), std::nullopt);
}

TEST(LearningRunLookups, DeletingAKeyRemovesItsThreeFilesOnly) {
  test::TempDir config;
  const std::string stem = total_recall_file_stem("seg-1");
  for (const fs::path& path : {total_recall_run_path(config.path(), stem), total_recall_summary_path(config.path(), stem),
                               total_recall_candidates_path(config.path(), stem),
                               total_recall_run_path(config.path(), "other-00000000")}) {
    test::write_file(path, "{}");
  }
  log::Capture capture;
  delete_session_learning_file(config.path(), "seg-1");
  delete_session_learning_file(config.path(), "never-learned");
  EXPECT_FALSE(fs::exists(total_recall_run_path(config.path(), stem)));
  EXPECT_FALSE(fs::exists(total_recall_summary_path(config.path(), stem)));
  EXPECT_FALSE(fs::exists(total_recall_candidates_path(config.path(), stem)));
  EXPECT_TRUE(fs::exists(total_recall_run_path(config.path(), "other-00000000")));
  EXPECT_TRUE(capture.messages().empty());

  // A folder in a file's place cannot be removed: logged, and the next file still goes.
  fs::create_directories(total_recall_run_path(config.path(), stem) / "inside");
  test::write_file(total_recall_summary_path(config.path(), stem), "x");
  delete_session_learning_file(config.path(), "seg-1");
  EXPECT_FALSE(fs::exists(total_recall_summary_path(config.path(), stem)));
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_THAT(capture.messages()[0],
              ::testing::StartsWith("[TotalRecall] Failed to delete session learning file path=" +
                                    total_recall_run_path(config.path(), stem).string() + ": "));
}

// The event store's statistics and segment deletion go through the learning store.
TEST(LearningRunLookups, EventStoreStatisticsAndDeletionReachTheLearningFiles) {
  test::TempDir config;
  test::write_file(total_recall_run_path(config.path(), "a-1"), run_text("completed", usage_text(10, 4, 14)));
  const TotalRecallStats stats = compute_total_recall_stats(config.path());
  EXPECT_EQ(stats.learning_input_tokens, 10u);
  EXPECT_EQ(stats.learning_output_tokens, 4u);
  EXPECT_EQ(stats.learning_total_tokens, 14u);

  const std::string stem = total_recall_file_stem("seg-9");
  test::write_file(total_recall_summary_path(config.path(), stem), "x");
  EXPECT_TRUE(delete_total_recall_events(config.path(), std::vector<std::string>{}, "seg-9"));
  EXPECT_FALSE(fs::exists(total_recall_summary_path(config.path(), stem)));
}

// The fixture folder holds two unfinished runs ("learning", "in_progress"),
// a completed one, one of a status this build does not know, x.JSON and x.txt
// (both "learning") and a damaged file.
fs::path copy_stale_runs_fixture(const fs::path& config_dir) {
  const fs::path runs = learning_runs_dir(config_dir);
  fs::create_directories(runs.parent_path());
  fs::copy(test::fixture_path("total_recall/stale_learning_runs"), runs, fs::copy_options::recursive);
  return runs;
}

TEST(LearningStartupRecovery, ClosesExactlyTheUnfinishedRuns) {
  test::TempDir config;
  const fs::path runs = copy_stale_runs_fixture(config.path());
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(runs)) before[entry.path().filename()] = test::read_file(entry.path());

  log::Capture capture;
  EXPECT_EQ(recover_interrupted_learning_runs(config.path()), 2u);
  EXPECT_THAT(capture.messages(), ::testing::ElementsAre("[TotalRecall] Cleaned up 2 stale learning runs at startup"));

  for (const auto& [name, text] : before) {
    const std::string after = test::read_file(runs / name);
    if (name != "learning-run.json" && name != "in-progress-run.json") {
      EXPECT_EQ(after, text) << name;
      continue;
    }
    auto run = parse_learning_run(after);
    ASSERT_TRUE(run) << name;
    EXPECT_EQ(run->status, "failed");
    ASSERT_EQ(run->steps.size(), 5u) << name;
    EXPECT_EQ(run->steps[2].status, "failed");
    EXPECT_EQ(run->steps[2].detail, "上次进程未正常退出，请重新触发学习");
    EXPECT_EQ(run->steps[3].status, "pending");
    EXPECT_THAT(after, ::testing::Not(::testing::HasSubstr("unknown_key")));  // unknown keys gone with the rewrite
  }
  // Other fields kept; the input counts feed the first step.
  auto learning = parse_learning_run(test::read_file(runs / "learning-run.json"));
  EXPECT_EQ(learning->model, "gpt-4o");
  EXPECT_EQ(learning->steps[0].detail, "9 张截图，去重后 4 张有效图");
  EXPECT_EQ(learning->steps[2].tool, "vision_memory_learning");
  // A run without input counts starts from zeros.
  EXPECT_EQ(parse_learning_run(test::read_file(runs / "in-progress-run.json"))->steps[0].detail,
            "0 张截图，去重后 0 张有效图");

  // Closed runs are not closed again.
  EXPECT_EQ(recover_interrupted_learning_runs(config.path()), 0u);
}

TEST(LearningStartupRecovery, MissingFolderIsNothingAndUnlistableFolderAnError) {
  test::TempDir config;
  EXPECT_EQ(recover_interrupted_learning_runs(config.path()), 0u);
  test::write_file(learning_runs_dir(config.path()), "a file where the folder should be");
  EXPECT_THAT(recover_interrupted_learning_runs(config.path()).error(),
              ::testing::StartsWith("Failed to read Total Recall runs dir: Not a directory"));
  EXPECT_THAT(sum_learning_run_usage(config.path()).error(), ::testing::StartsWith("Not a directory"));
}

}  // namespace learning_store_test
}  // namespace orvane::total_recall::learning
