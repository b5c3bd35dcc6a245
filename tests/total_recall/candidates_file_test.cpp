// The candidates file: its load rules, the whole-file save, the supersede of
// earlier applied candidates and the related-file lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"

namespace orvane::total_recall::learning {
namespace candidates_file_test {

namespace fs = std::filesystem;

std::vector<std::string> statuses(const std::vector<TotalRecallLearningCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& candidate : candidates) out.push_back(candidate.subject.value_or("") + ":" + candidate.status);
  return out;
}

TEST(LearningCandidatesLoad, TypeFilterReinforcingAndKnowledgeDeduplication) {
  test::TempDir config;
  const fs::path path = config / "c.json";
  test::write_file(path, R"({"version":3,"candidates":[
    {"type":"dictionary","subject":"a","status":"applied"},
    {"type":"Dictionary","subject":"capital","status":"applied"},
    {"type":"memory","subject":"other"},
    {"type":"dictionary","subject":"blank","status":" \t"},
    {"type":"dictionary","subject":"none"},
    {"type":"dictionary","subject":"spaced","status":"applied "},
    {"type":"knowledge_note","subject":"k1","status":"applied","target_document":"memory://knowledge/x.md"},
    {"type":"knowledge_note","subject":"k-rejected","status":"rejected","target_document":"memory://knowledge/x.md"},
    {"type":"knowledge_note","subject":"k2","status":"applied","target_document":" memory://knowledge/x.md "},
    {"type":"knowledge_note","subject":"s1","status":"applied","target_document":"memory://knowledge/x.md","section_title":"A"},
    {"type":"knowledge_note","subject":"s2","status":"applied","target_document":"memory://knowledge/x.md","section_title":"B"},
    {"type":"knowledge_note","subject":"no-target-1","status":"applied","target_document":"  "},
    {"type":"knowledge_note","subject":"no-target-2","status":"applied"}
  ]})");
  const std::string before = test::read_file(path);
  auto loaded = load_learning_candidates(path);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_THAT(statuses(*loaded),
              ::testing::ElementsAre("a:applied", "blank:reinforcing", "none:reinforcing", "spaced:applied ",
                                     "k-rejected:rejected", "k2:applied", "s1:applied", "s2:applied",
                                     "no-target-1:applied", "no-target-2:applied"));
  EXPECT_EQ(test::read_file(path), before);  // loading never writes
}

TEST(LearningCandidatesLoad, EmptyMissingAndBrokenFiles) {
  test::TempDir config;
  EXPECT_EQ(load_learning_candidates(config / "missing.json")->size(), 0u);
  test::write_file(config / "empty.json", "{}");
  EXPECT_EQ(load_learning_candidates(config / "empty.json")->size(), 0u);
  const struct {
    std::string text;
    std::string error;
  } broken[] = {
      {R"({"candidates":[{"status":"applied"}]})",
       "Failed to parse Total Recall candidates: missing field `type` at line 1 column 35"},
      {R"({"candidates":[{"type":"dictionary","type":"dictionary"}]})",
       "Failed to parse Total Recall candidates: duplicate field `type` at line 1 column 42"},
      {R"({"candidates":[]} x)", "Failed to parse Total Recall candidates: trailing characters at line 1 column 19"},
  };
  for (const auto& c : broken) {
    test::write_file(config / "broken.json", c.text);
    EXPECT_EQ(load_learning_candidates(config / "broken.json").error(), c.error) << c.text;
  }
  test::write_file(config / "bytes.json", "{\"candidates\":[{\"type\":\"\xfe\"}]}");
  EXPECT_THAT(load_learning_candidates(config / "bytes.json").error(),
              ::testing::StartsWith("Failed to read Total Recall candidates: "));
}

TEST(LearningCandidatesSave, IndentedFormWithConfidenceInShortestFloatDigits) {
  test::TempDir config;
  TotalRecallLearningCandidate candidate{.type = "dictionary", .subject = "Orvane", .evidence_ids = {"e1"},
                                         .confidence = 0.85f, .status = "applied"};
  TotalRecallLearningCandidate bare{.type = "knowledge_note"};
  ASSERT_TRUE(save_learning_candidates(config.path(), "s-1", {candidate, bare}));
  EXPECT_EQ(test::read_file(total_recall_candidates_path(config.path(), "s-1")), R"({
  "candidates": [
    {
      "type": "dictionary",
      "subject": "Orvane",
      "evidence_ids": [
        "e1"
      ],
      "confidence": 0.85,
      "status": "applied"
    },
    {
      "type": "knowledge_note",
      "evidence_ids": [],
      "status": ""
    }
  ]
})");
}

TEST(LearningCandidatesSupersede, KeepsOnlyWhatEarlierRunsWrote) {
  test::TempDir config;
  EXPECT_TRUE(supersede_applied_candidates(config.path(), "none-1"));  // no file: nothing written
  EXPECT_FALSE(fs::exists(total_recall_candidates_path(config.path(), "none-1")));

  // A file holding only earlier writes stays byte for byte.
  const fs::path untouched = total_recall_candidates_path(config.path(), "plain-1");
  const std::string plain = R"({"candidates":[{"type":"dictionary","status":"superseded","normalized_value":"A"}]})";
  test::write_file(untouched, plain);
  EXPECT_TRUE(supersede_applied_candidates(config.path(), "plain-1"));
  EXPECT_EQ(test::read_file(untouched), plain);

  // Rejections, duplicates and blank statuses go; writes become superseded,
  // the dictionary's without their copy of the whole file, and of one
  // knowledge section only the newest.
  const fs::path applied = total_recall_candidates_path(config.path(), "applied-1");
  test::write_file(applied, R"({"candidates":[
    {"type":"Dictionary"},
    {"type":"dictionary","status":"applied","normalized_value":"Alpha1","new_content":"whole dictionary"},
    {"type":"dictionary"},
    {"type":"dictionary","status":"rejected_not_dictionary_target"},
    {"type":"knowledge_note","status":"superseded","target_document":"memory://knowledge/n.md","section_title":"S","new_content":"old"},
    {"type":"knowledge_note","status":"duplicate","target_document":"memory://knowledge/n.md"},
    {"type":"knowledge_note","status":"applied","target_document":"memory://knowledge/n.md","section_title":"S","new_content":"new"}]})");
  EXPECT_TRUE(supersede_applied_candidates(config.path(), "applied-1"));
  const auto kept = load_learning_candidates(applied).value();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].status, "superseded");
  EXPECT_EQ(kept[0].normalized_value, "Alpha1");
  EXPECT_EQ(kept[0].new_content, std::nullopt);
  EXPECT_EQ(kept[1].status, "superseded");
  EXPECT_EQ(kept[1].new_content, "new");

  // However often an episode is learned again, the file holds its writes only.
  for (int run = 0; run < 50; ++run) {
    auto candidates = load_learning_candidates(applied).value();
    candidates.push_back({.type = "dictionary", .status = "rejected", .new_content = std::string(10000, 'x')});
    ASSERT_TRUE(save_learning_candidates(config.path(), "applied-1", candidates));
    ASSERT_TRUE(supersede_applied_candidates(config.path(), "applied-1"));
  }
  EXPECT_EQ(load_learning_candidates(applied).value(), kept);

  test::write_file(applied, "{");
  EXPECT_THAT(supersede_applied_candidates(config.path(), "applied-1").error(),
              ::testing::StartsWith("Failed to parse Total Recall candidates: "));
}

std::string citing(const std::vector<std::string>& ids) {
  TotalRecallLearningCandidate candidate{.type = "dictionary", .evidence_ids = ids};
  return json::write_pretty(CandidateDraft{{candidate}});
}

TEST(LearningCandidatesRelated, MostMatchesThenFirstStem) {
  test::TempDir config;
  const std::vector<std::string> ids = {"e1", "e2", "e3"};
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>{});  // no folder

  const auto at = [&](const std::string& stem) { return total_recall_candidates_path(config.path(), stem); };
  test::write_file(at("own-1"), citing({"e1", "e2", "e3", "e1"}));  // never its own
  test::write_file(at("b-2"), citing({"e1", "e2", "e3"}));
  test::write_file(at("c-3"), citing({"e3", "e2", "e1"}));
  test::write_file(at("ab-4"), citing({"e1"}));
  test::write_file(at("broken-5"), "{");
  test::write_file(config.path() / "memory/.total-recall/agent/candidates/upper.JSON", citing({"e1", "e1", "e1", "e1"}));
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b-2"));

  test::write_file(at("z-6"), citing({"e2", "e2", "x", "e3"}));  // repeats count: 3, tied with b-2 and c-3
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b-2"));
  test::write_file(at("b"), citing({"e1", "e2", "e3"}));  // a prefix sorts first
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b"));
  test::write_file(at("zz-7"), citing({"e2", "e2", "e2", "e2"}));
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("zz-7"));

  EXPECT_EQ(find_related_candidates_stem(config.path(), {}, "own-1").value(), std::optional<std::string>{});
  EXPECT_EQ(find_related_candidates_stem(config.path(), {"nothing"}, "own-1").value(), std::optional<std::string>{});
}

}  // namespace candidates_file_test
}  // namespace orvane::total_recall::learning
