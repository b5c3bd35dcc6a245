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

// Joins subject and status so that one ordered comparison shows which candidates were kept, in
// what order and with which status. The status is not trimmed, so stray spaces stay visible.
std::vector<std::string> statuses(const std::vector<TotalRecallLearningCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& candidate : candidates) out.push_back(candidate.subject.value_or("") + ":" + candidate.status);
  return out;
}

TEST(LearningCandidatesLoad, TypeFilterReinforcingAndKnowledgeDeduplication) {
  test::TempDir config;
  const fs::path path = config / "c.json";
  // Ten of the 13 records stay. Types are matched by exact case, so "Dictionary" goes, as does the
  // memory type. A blank or absent status becomes reinforcing, but "applied " is kept with its
  // space. k2 replaces k1 because their trimmed targets match and neither has a section; the
  // rejected note on that target stays out of this, as do notes with different sections or without
  // a target.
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
  // Taken before the load, so that defaults and dropped records can be shown to change the result
  // in memory and not the file.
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
  // A file that does not exist is an empty list and not an error; otherwise the arrow here would
  // have no list to reach.
  EXPECT_EQ(load_learning_candidates(config / "missing.json")->size(), 0u);
  test::write_file(config / "empty.json", "{}");
  EXPECT_EQ(load_learning_candidates(config / "empty.json")->size(), 0u);
  // A damaged file would lock its episode's learning and detail for good: it
  // is set aside whole and the episode goes on as if it had none.
  const struct {
    const char* what;
    std::string text;
  } damaged[] = {
      {"a candidate without a type", R"({"candidates":[{"status":"applied"}]})"},
      {"a repeated key", R"({"candidates":[{"type":"dictionary","type":"dictionary"}]})"},
      {"text after the value", R"({"candidates":[]} x)"},
      {"torn", R"({"candidates":[{"type":"dictionary","sta)"},
      {"garbage", "\x01\x02 not json"},
      {"a list of the wrong type", R"({"candidates":{"type":"dictionary"}})"},
      {"bad UTF-8", "{\"candidates\":[{\"type\":\"\xfe\"}]}"},
  };
  // The cases share one path, which works because the load moves the damaged file away each time.
  // The copy set aside must match the current text, so it has to replace the one from the case
  // before.
  for (const auto& c : damaged) {
    const fs::path path = config / "broken.json";
    test::write_file(path, c.text);
    const auto loaded = load_learning_candidates(path);
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error();
    EXPECT_TRUE(loaded->empty()) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
    // The copy keeps its bytes exactly, including the control characters and the invalid UTF-8.
    EXPECT_EQ(test::read_file(config / "broken.json.damaged"), c.text) << c.what;
  }
  // What cannot be read at all is no damage to set aside.
  fs::create_directories(config / "folder.json");
  // A folder stands where the file should be, so reading fails before there is any text to judge.
  // That is reported as an error, and the folder stays under its name.
  EXPECT_THAT(load_learning_candidates(config / "folder.json").error(),
              ::testing::StartsWith("Failed to read Total Recall candidates: "));
  EXPECT_TRUE(fs::is_directory(config / "folder.json"));
}

TEST(LearningCandidatesSave, IndentedFormWithConfidenceInShortestFloatDigits) {
  test::TempDir config;
  // The float nearest to 0.85 is slightly larger, and widened to a double it would print as
  // 0.8500000238418579. The saved text must hold the shortest digits that give the same float
  // back.
  TotalRecallLearningCandidate candidate{.type = "dictionary", .subject = "Orvane", .evidence_ids = {"e1"},
                                         .confidence = 0.85f, .status = "applied"};
  // Shows which fields are written even when they hold nothing: evidence_ids and status appear
  // empty, while the unset optional ones are left out.
  TotalRecallLearningCandidate bare{.type = "knowledge_note"};
  // The folder for candidates does not exist yet in the new temporary folder, so the save has to
  // create it.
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
  // Written compactly on purpose: a save would indent it, so equal bytes afterwards prove that the
  // file was not rewritten.
  const std::string plain = R"({"candidates":[{"type":"dictionary","status":"superseded","normalized_value":"A"}]})";
  test::write_file(untouched, plain);
  EXPECT_TRUE(supersede_applied_candidates(config.path(), "plain-1"));
  EXPECT_EQ(test::read_file(untouched), plain);

  // Rejections, duplicates and blank statuses go; writes become superseded,
  // the dictionary's without their copy of the whole file, and of one
  // knowledge section only the newest.
  const fs::path applied = total_recall_candidates_path(config.path(), "applied-1");
  // Two of the seven records remain. The applied dictionary entry becomes superseded and loses its
  // new_content. The older note on section S gives way to the newer one, since target and section
  // are the same. The rest were not writes: one has a type in the wrong case, one has no status,
  // one was rejected and one is a duplicate.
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
  EXPECT_EQ(kept[1].section_title, "S");  // what the detail shows; the body is in the note
  EXPECT_EQ(kept[1].new_content, std::nullopt);

  // However often an episode is learned again, the file holds its writes only.
  for (int run = 0; run < 50; ++run) {
    auto candidates = load_learning_candidates(applied).value();
    candidates.push_back({.type = "dictionary", .status = "rejected", .new_content = std::string(10000, 'x')});
    ASSERT_TRUE(save_learning_candidates(config.path(), "applied-1", candidates));
    ASSERT_TRUE(supersede_applied_candidates(config.path(), "applied-1"));
  }
  // Equality with the earlier list also shows that superseding what is already superseded changes
  // nothing.
  EXPECT_EQ(load_learning_candidates(applied).value(), kept);

  // A damaged file does not stop the next run.
  test::write_file(applied, "{");
  // Superseding succeeds on a torn file too. The file is gone from its path afterwards, so the
  // next load starts from an empty list.
  EXPECT_TRUE(supersede_applied_candidates(config.path(), "applied-1"));
  EXPECT_FALSE(fs::exists(applied));
}

// A model that picks new headings each run leaves one superseded candidate
// per heading: without their bodies the file stays small however often the
// episode is learned again.
TEST(LearningCandidatesSupersede, NewHeadingsOnEveryRelearnKeepTheFileBounded) {
  test::TempDir config;
  const fs::path path = total_recall_candidates_path(config.path(), "relearn-1");
  // Three bodies of 45,000 bytes in each of 40 runs come to 5.4 million bytes, far above the limit
  // checked below. With bodies kept for the last run alone they take 135,000.
  const std::string body(45000, 'b');
  for (int run = 0; run < 40; ++run) {
    // Comes before the new candidates are added, so just the writes of earlier runs lose their
    // bodies. In the first run there is no file, and that must succeed as well.
    ASSERT_TRUE(supersede_applied_candidates(config.path(), "relearn-1"));
    auto candidates = load_learning_candidates(path).value();
    for (int update = 0; update < 3; ++update) {
      // Run and part make each section title unique, so no candidate replaces an older one of the
      // same section and the list grows by three each run.
      candidates.push_back({.type = "knowledge_note",
                            .claim = "append",
                            .status = "applied",
                            .target_document = "memory://knowledge/n.md",
                            .new_content = body,
                            .title = "n",
                            .section_title = "Run " + std::to_string(run) + " part " + std::to_string(update),
                            .description = "笔记"});
    }
    ASSERT_TRUE(save_learning_candidates(config.path(), "relearn-1", candidates));
  }
  EXPECT_LT(fs::file_size(path), 1'000'000u);
  const auto loaded = load_learning_candidates(path).value();
  // 40 runs of three candidates each: dropping the bodies must not drop the records.
  EXPECT_EQ(loaded.size(), 120u);  // every write still named
  EXPECT_EQ(loaded.back().section_title, "Run 39 part 2");  // the last run's writes whole
  EXPECT_EQ(loaded.back().new_content, body);
}

// Gives the text of a candidates file with a single candidate citing these ids. Repeats stay in,
// because the tests below rely on how they are counted.
std::string citing(const std::vector<std::string>& ids) {
  TotalRecallLearningCandidate candidate{.type = "dictionary", .evidence_ids = ids};
  return json::write_pretty(CandidateDraft{{candidate}});
}

TEST(LearningCandidatesRelated, MostMatchesThenFirstStem) {
  test::TempDir config;
  const std::vector<std::string> ids = {"e1", "e2", "e3"};
  // Nothing has been written yet. A missing folder is a success without a match, not an error.
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>{});  // no folder

  const auto at = [&](const std::string& stem) { return total_recall_candidates_path(config.path(), stem); };
  // With e1 twice this file has four matches, more than the others in the folder except
  // upper.JSON, so it would win if the caller's own stem were not left out.
  test::write_file(at("own-1"), citing({"e1", "e2", "e3", "e1"}));  // never its own
  test::write_file(at("b-2"), citing({"e1", "e2", "e3"}));
  // The order of the ids plays no part: this file ties with b-2 at three matches, and the stem
  // that sorts first wins.
  test::write_file(at("c-3"), citing({"e3", "e2", "e1"}));
  // Sorts ahead of b-2 but has one match, so the count must be compared before the name.
  test::write_file(at("ab-4"), citing({"e1"}));
  // A file that cannot be parsed is passed over and does not fail the search.
  test::write_file(at("broken-5"), "{");
  // Four matches would put this file first, but the extension is matched by exact case, so it is
  // not read as a candidates file.
  test::write_file(config.path() / "memory/.total-recall/agent/candidates/upper.JSON", citing({"e1", "e1", "e1", "e1"}));
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b-2"));

  test::write_file(at("z-6"), citing({"e2", "e2", "x", "e3"}));  // repeats count: 3, tied with b-2 and c-3
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b-2"));
  // The stems are compared, not the file names: as a name "b-2.json" would sort before "b.json",
  // because a hyphen comes before a dot.
  test::write_file(at("b"), citing({"e1", "e2", "e3"}));  // a prefix sorts first
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("b"));
  // Four citations of one id count as four and beat the files that cite three different ids once
  // each.
  test::write_file(at("zz-7"), citing({"e2", "e2", "e2", "e2"}));
  EXPECT_EQ(find_related_candidates_stem(config.path(), ids, "own-1").value(), std::optional<std::string>("zz-7"));

  // Without ids to look for, or with ids that no file cites, there is no related file. A count of
  // zero does not fall back to the first stem.
  EXPECT_EQ(find_related_candidates_stem(config.path(), {}, "own-1").value(), std::optional<std::string>{});
  EXPECT_EQ(find_related_candidates_stem(config.path(), {"nothing"}, "own-1").value(), std::optional<std::string>{});
}

}  // namespace candidates_file_test
}  // namespace orvane::total_recall::learning
