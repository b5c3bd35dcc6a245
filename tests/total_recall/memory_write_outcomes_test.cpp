// What the user sees of learning's writes: the history line's text, the
// run's count of writes per target and its last step.
#include <gtest/gtest.h>

#include "log/log.h"
#include "memory/storage/learning_history.h"
#include "support/temp_dir.h"
#include "total_recall/learning/memory_write_outcomes.h"

namespace orvane::total_recall::learning {
namespace {

using Candidate = TotalRecallLearningCandidate;

Candidate applied(std::string type) {
  Candidate c;
  c.type = std::move(type);
  c.status = "applied";
  c.episode_id = "seg-1";
  c.target_document = "memory://dictionary.md";
  return c;
}

TEST(MemoryWriteOutcomes, HistoryTexts) {
  EXPECT_EQ(ensure_sentence_end(" 好 "), "好。");
  EXPECT_EQ(ensure_sentence_end("好。"), "好。");
  EXPECT_EQ(ensure_sentence_end("why?"), "why?");

  test::TempDir config;
  Candidate rule = applied("dictionary");
  rule.normalized_value = "欧文 → Orvane";
  Candidate reason_only = applied("dictionary");
  reason_only.reason = " 改对了！ ";
  Candidate plain = applied("dictionary");
  Candidate rejected = applied("dictionary");
  rejected.status = "duplicate";
  for (const Candidate& c : {rule, reason_only, plain, rejected}) record_learning_write_history(config.path(), c);
  std::vector<std::string> summaries;
  const auto records = memory::read_learning_history(config.path(), memory::LearningHistoryDictionary{}).value();
  for (const auto& record : records) summaries.push_back(record.summary);
  EXPECT_EQ(summaries, (std::vector<std::string>{"更新了用户词典。", "改对了！", "新增词典规则：欧文 → Orvane。"}));

  Candidate note = applied("knowledge_note");
  record_learning_write_history(config.path(), note);  // no title: nothing
  note.title = "plan";
  record_learning_write_history(config.path(), note);
  EXPECT_EQ(memory::read_learning_history(config.path(), memory::LearningHistoryKnowledge{"plan"}).value()[0].summary,
            "更新了知识库。");

  log::Capture capture;
  Candidate blank_episode = rule;
  blank_episode.episode_id = " ";
  record_learning_write_history(config.path(), blank_episode);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"[TotalRecall] Failed to append memory learning history"}));
}

TEST(MemoryWriteOutcomes, TallyAndLastStep) {
  Candidate elsewhere = applied("dictionary");
  elsewhere.target_document = "memory://other.md";
  Candidate knowledge = applied("knowledge_note");
  knowledge.target_document = "anything";
  const auto writes = tally_memory_writes({applied("dictionary"), applied("dictionary"), elsewhere, knowledge});
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].target, "memory://dictionary.md");
  EXPECT_EQ(writes[0].count, 2u);
  EXPECT_EQ(writes[1].target, "memory://knowledge/");
  EXPECT_EQ(writes[1].count, 1u);
  EXPECT_EQ(memory_write_tally_to_json(writes).dump(),
            R"([{"count":2,"target":"memory://dictionary.md"},{"count":1,"target":"memory://knowledge/"}])");
  EXPECT_EQ(memory_write_tally_to_json({}).dump(), "[]");

  std::vector<TotalRecallLearningStep> steps = {{"a", "pending", {}, "vision", {}},
                                                {"b", "pending", {}, "memory_signal_engine", {}}};
  summarize_memory_writes(steps, writes);
  EXPECT_EQ(steps[1].status, "completed");
  EXPECT_EQ(steps[1].detail, "已写入长期记忆 3 条");
  EXPECT_EQ(steps[0].status, "pending");
  summarize_memory_writes(steps, {});
  EXPECT_EQ(steps[1].status, "skipped");
  EXPECT_EQ(steps[1].detail, "没有符合条件的长期记忆候选");
  EXPECT_TRUE(tally_memory_writes({}).empty());
}

}  // namespace
}  // namespace orvane::total_recall::learning
