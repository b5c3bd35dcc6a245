// The dictation history that Total Recall learning matches voice pastes
// against: the live history, journal included, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history/learning_dictations.h"
#include "history/live_store.h"
#include "history/store.h"
#include "history_fixture.h"
#include "log/log.h"
#include "total_recall/learning/voice_drafts.h"

namespace orvane::history {
namespace learning_dictations_test {

using testing::HistoryTest;

// The event's time is in milliseconds, while records keep seconds.
total_recall::TotalRecallEvent voice_paste_at(std::int64_t at_ms) {
  total_recall::TotalRecallEvent event;
  event.id = "tr_paste";
  event.timestamp_ms = at_ms;
  event.trigger = total_recall::CaptureTrigger::voice_input_paste;
  return event;
}

class LearningDictations : public HistoryTest {};

TEST_F(LearningDictations, ADictationStillOnlyInTheJournalIsFound) {
  write_store({"1.0", {record("old")}});
  TranscriptionRecord fresh = record("fresh");
  fresh.text = " 刚刚口述的内容 ";
  // 5000 s is 5,000,000 ms, so the paste below comes 500 ms after the dictation.
  fresh.timestamp = 5000;
  {
    // `change_history` is called with the history lock held; the scope lets go of it before the
    // read.
    std::lock_guard lock(history_store_lock());
    ASSERT_TRUE(change_history(config_dir(), {StoreChange::put(fresh)}));
  }
  // Both checks are needed: without them a folded journal would let the test pass on the file
  // alone.
  ASSERT_TRUE(fs::exists(config_dir() / "transcriptions.journal"));
  ASSERT_EQ(test::read_file(store_path()).find("fresh"), std::string::npos);

  const auto history = read_dictations_for_learning(config_dir());
  ASSERT_TRUE(history);
  const auto evidence = total_recall::learning::collect_voice_draft_evidence({voice_paste_at(5'000'500)}, history);
  // The evidence pairs the paste with the record by id, and the spaces around the text are
  // trimmed.
  EXPECT_EQ(evidence, (std::vector<total_recall::learning::VoiceDraftEvidence>{
                          {"tr_paste", "fresh", "刚刚口述的内容", false}}));
}

TEST_F(LearningDictations, NoHistoryIsNoRecordsAndACorruptOneOneWarning) {
  // No file is a valid empty history, distinct from the error below.
  EXPECT_EQ(read_dictations_for_learning(config_dir()).value().size(), 0u);

  write_text(store_path(), "{\"version\": \"1.0\", \"records\": [");
  // Capturing starts before the read and spans the matching step too: the one failure must be
  // reported once, not by both.
  log::Capture capture;
  const auto history = read_dictations_for_learning(config_dir());
  ASSERT_FALSE(history);
  EXPECT_EQ(history.error().kind, total_recall::learning::DictationHistoryError::Kind::parse);
  // A failed history gives no evidence rather than a failure of its own.
  EXPECT_TRUE(total_recall::learning::collect_voice_draft_evidence({voice_paste_at(100'000)}, history).empty());
  std::vector<std::string> warnings;
  for (const auto& line : capture.lines()) {
    if (line.level == log::Level::warn) warnings.push_back(line.message);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], ::testing::StartsWith(
                               "[TotalRecall] Failed to parse transcription store for voice draft evidence: "
                               "Failed to parse transcriptions: "));
}

}  // namespace learning_dictations_test
}  // namespace orvane::history
