// The learning run file written in its pretty form and read back strictly,
// and the usage record it shares with the detail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "support/temp_dir.h"
#include "support/files.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/learning_run_file.h"

namespace orvane::total_recall::learning {
namespace learning_records_test {

StoredLearningRun completed_run() {
  StoredLearningRun run;
  run.run_id = "learn_1767000000000";
  run.agent_run_id = "run_9";
  run.status = "completed";
  run.provider = "openai";
  run.model = "gpt-4o";
  run.duration_ms = 1234;
  run.usage = TotalRecallLearningUsage{10, 5, 15, 2.0, false, 3, 4, 50};
  run.input_stats = TotalRecallLearningInputStats{12, 5, 12};
  run.summary_uri = "recall://summary/abc-ba7816bf.md";
  run.memory_writes = {{"memory://dictionary.md", 2}};
  run.steps = {{"构建 Episode", "completed", "12 张截图，去重后 5 张有效图", "episode_builder", std::nullopt},
               {"写入长期记忆", "skipped", std::nullopt, std::nullopt, 7}};
  return run;
}

TEST(LearningRunFile, WrittenInTheTwoSpaceFormWithoutFinalNewlineAndReadBack) {
  test::TempDir config;
  ASSERT_TRUE(write_learning_run(config.path(), "abc-ba7816bf", completed_run()));
  const std::string expected = R"({
  "run_id": "learn_1767000000000",
  "agent_run_id": "run_9",
  "status": "completed",
  "provider": "openai",
  "model": "gpt-4o",
  "duration_ms": 1234,
  "usage": {
    "input_tokens": 10,
    "output_tokens": 5,
    "total_tokens": 15,
    "credits": 2.0,
    "estimated": false,
    "llm_calls": 3,
    "tool_calls": 4,
    "tool_duration_ms": 50
  },
  "input_stats": {
    "frames_total": 12,
    "frames_used": 5,
    "events_total": 12
  },
  "summary_uri": "recall://summary/abc-ba7816bf.md",
  "memory_writes": [
    {
      "target": "memory://dictionary.md",
      "count": 2
    }
  ],
  "steps": [
    {
      "title": "构建 Episode",
      "status": "completed",
      "detail": "12 张截图，去重后 5 张有效图",
      "tool": "episode_builder"
    },
    {
      "title": "写入长期记忆",
      "status": "skipped",
      "duration_ms": 7
    }
  ]
})";
  const auto path = total_recall_run_path(config.path(), "abc-ba7816bf");
  EXPECT_EQ(test::read_file(path), expected);
  EXPECT_EQ(read_learning_run(config.path(), "abc-ba7816bf").value(), std::optional(completed_run()));

  // A new run has none of the optional keys and writes its empty list.
  StoredLearningRun fresh{.run_id = "learn_1", .status = "learning"};
  EXPECT_EQ(json::write_compact(fresh), R"({"run_id":"learn_1","status":"learning","memory_writes":[],"steps":[]})");
}

TEST(LearningRunFile, MissingFileIsNoRunAndUnreadableFilesGiveTheReadMessage) {
  test::TempDir config;
  EXPECT_EQ(read_learning_run(config.path(), "none-00000000").value(), std::optional<StoredLearningRun>{});

  std::filesystem::create_directories(total_recall_run_path(config.path(), "dir-00000000"));
  EXPECT_THAT(read_learning_run(config.path(), "dir-00000000").error(),
              ::testing::StartsWith("Failed to read Total Recall learning run: "));

  std::ofstream(total_recall_run_path(config.path(), "bytes-00000000"), std::ios::binary)
      << "{\"run_id\":\"\xff\",\"status\":\"x\"}";
  EXPECT_THAT(read_learning_run(config.path(), "bytes-00000000").error(),
              ::testing::StartsWith("Failed to read Total Recall learning run: invalid utf-8"));

  std::ofstream(total_recall_run_path(config.path(), "bad-00000000"), std::ios::binary) << R"({"run_id":"r"})";
  EXPECT_EQ(read_learning_run(config.path(), "bad-00000000").error(),
            "Failed to parse Total Recall learning run: missing field `status` at line 1 column 14");
}

TEST(LearningRunFile, CreatingTheRunFolderFailsWithItsMessage) {
  test::TempDir config;
  std::ofstream(config / "memory") << "a file where the folder should be";
  EXPECT_THAT(write_learning_run(config.path(), "a-00000000", completed_run()).error(),
              ::testing::StartsWith("Failed to create Total Recall learning run dir: "));
}

struct ReadCase {
  std::string name;
  std::string text;
  std::string error;  // empty: reads
};

std::string run_with(const std::string& members) { return R"({"run_id":"r","status":"learning")" + members + "}"; }

TEST(LearningRunReader, Rules) {
  const ReadCase cases[] = {
      {"keys in any order, unknown keys skipped", R"({"later":{"x":[1]},"status":"s","run_id":"r"})", ""},
      {"repeated key", R"({"run_id":"r","status":"a","status":"b"})", "duplicate field `status` at line 1 column 35"},
      {"missing run id", R"({"status":"a"})", "missing field `run_id` at line 1 column 14"},
      {"null optionals are absent", run_with(R"(,"usage":null,"input_stats":null,"model":null)"), ""},
      {"null list", run_with(R"(,"steps":null)"), "invalid type: null, expected a sequence at line 1 column 46"},
      {"negative count", run_with(R"(,"duration_ms":-1)"), "invalid value: integer `-1`, expected u64 at line 1 column 50"},
      {"fractional count", run_with(R"(,"input_stats":{"frames_total":1.5,"frames_used":1,"events_total":1})"),
       "invalid type: floating point `1.5`, expected u64 at line 1 column 67"},
      {"usage without total tokens", run_with(R"(,"usage":{"input_tokens":1,"output_tokens":2})"),
       "missing field `total_tokens` at line 1 column 78"},
      {"step without status", run_with(R"(,"steps":[{"title":"t"}])"), "missing field `status` at line 1 column 56"},
      {"memory write without count", run_with(R"(,"memory_writes":[{"target":"t"}])"),
       "missing field `count` at line 1 column 65"},
      {"trailing text", run_with("") + "x", "trailing characters at line 1 column 35"},
  };
  for (const ReadCase& c : cases) {
    const auto read = parse_learning_run(c.text);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.name;
  }
}

TEST(LearningRunReader, UsageDefaultsAndCredits) {
  const auto run = parse_learning_run(run_with(R"(,"usage":{"input_tokens":1,"output_tokens":2,"total_tokens":3,"credits":2})"));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->usage, (TotalRecallLearningUsage{1, 2, 3, 2.0, false, 0, 0, 0}));
  EXPECT_THAT(json::write_compact(*run->usage), ::testing::HasSubstr(R"("credits":2.0,)"));

  TotalRecallLearningUsage usage{1, 2, 3, std::nullopt, false, 0, 0, std::numeric_limits<std::uint64_t>::max()};
  EXPECT_EQ(json::write_compact(usage),
            R"({"input_tokens":1,"output_tokens":2,"total_tokens":3,"estimated":false,"llm_calls":0,"tool_calls":0,"tool_duration_ms":18446744073709551615})");
  usage.credits = std::nan("");
  const std::string written = json::write_compact(usage);
  EXPECT_THAT(written, ::testing::HasSubstr(R"("credits":null)"));
  EXPECT_EQ(json::read_text<TotalRecallLearningUsage>(written)->credits, std::nullopt);
  EXPECT_EQ(json::read_text<TotalRecallLearningUsage>(R"({"Input_tokens":1,"output_tokens":2,"total_tokens":3})").error(),
            "missing field `input_tokens` at line 1 column 53");
  EXPECT_EQ(json::read_text<TotalRecallLearningUsage>(R"({"input_tokens":1,"output_tokens":2,"total_tokens":3,"retries":4,"credits":null})"),
            (TotalRecallLearningUsage{1, 2, 3, std::nullopt, false, 0, 0, 0}));
  EXPECT_EQ(json::read_text<TotalRecallLearningUsage>("[1,2,3]"),
            (TotalRecallLearningUsage{1, 2, 3, std::nullopt, false, 0, 0, 0}));
  EXPECT_EQ(json::read_text<TotalRecallLearningUsage>("[1,2]").error(),
            "invalid length 2, expected struct RadorAdezedUdodadizUsage with 8 elements at line 1 column 5");
}

TEST(LegacyLearningRunReader, EverythingIsOptional) {
  EXPECT_EQ(parse_legacy_learning_run("{}"), LegacyLearningRun{});
  EXPECT_EQ(parse_legacy_learning_run(R"({"input_stats":{},"steps":[1],"status":"completed"})"),
            (LegacyLearningRun{std::nullopt, "completed", std::nullopt, LegacyLearningInputStats{0}}));
}

}  // namespace learning_records_test
}  // namespace orvane::total_recall::learning
