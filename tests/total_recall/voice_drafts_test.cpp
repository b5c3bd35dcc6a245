// Voice-draft evidence: which dictation record a voice-paste event pasted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "log/log.h"
#include "store_fixture.h"
#include "total_recall/learning/voice_drafts.h"

namespace orvane::total_recall::learning {
namespace voice_drafts_test {

TotalRecallEvent paste_at(std::string id, std::int64_t at, CaptureTrigger trigger = CaptureTrigger::voice_input_paste) {
  TotalRecallEvent event = fixture::make_event(std::move(id), at);
  event.trigger = trigger;
  return event;
}

DictationRecord dictation(std::string id, std::int64_t seconds, std::string text = "你好") {
  return {std::move(id), std::move(text), "success", "voice_input", seconds, std::nullopt};
}

std::vector<std::string> matches(const std::vector<VoiceDraftEvidence>& evidence) {
  std::vector<std::string> out;
  for (const auto& e : evidence) out.push_back(e.event_id + "=" + e.record_id);
  return out;
}

TEST(LearningVoiceDrafts, ClosestRecordWithinThirtySecondsOfTheRightKind) {
  DictationRecord assistant{"as", "回答", "success", "voice_assistant", 100, 4000};
  DictationRecord failed = dictation("failed", 200);
  failed.status = "error";
  DictationRecord blank = dictation("blank", 300, " \n\u3000");
  DictationRecord overflow = dictation("overflow", std::numeric_limits<std::int64_t>::max() / 10);
  const struct {
    std::string name;
    std::vector<TotalRecallEvent> events;
    std::vector<DictationRecord> records;
    std::vector<std::string> expected;
  } cases[] = {
      {"30,000 ms matches", {paste_at("p", 130'000)}, {dictation("r", 100)}, {"p=r"}},
      {"30,001 ms does not", {paste_at("p", 130'001)}, {dictation("r", 100)}, {}},
      {"closest wins", {paste_at("p", 100'000)}, {dictation("far", 80), dictation("near", 95)}, {"p=near"}},
      {"a tie gives nothing and frees both",
       {paste_at("p", 100'000), paste_at("later", 125'000)},
       {dictation("r70", 70), dictation("r130", 130)},
       {"later=r130"}},
      {"assistant turn after its model step", {paste_at("p", 104'000, CaptureTrigger::voice_assistant_paste)},
       {assistant, dictation("plain", 104)}, {"p=as"}},
      {"a record serves one event", {paste_at("first", 100'000), paste_at("second", 101'000)}, {dictation("r", 100)},
       {"first=r"}},
      {"only voice pastes take part", {paste_at("click", 100'000, CaptureTrigger::click)}, {dictation("r", 100)}, {}},
      {"unsuccessful, blank and unrepresentable records are never evidence",
       {paste_at("a", 200'000), paste_at("b", 300'000), paste_at("c", 0)},
       {failed, blank, overflow},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(collect_voice_draft_evidence(c.events, c.records)), c.expected) << c.name;
}

TEST(LearningVoiceDrafts, TextTrimmedAndCutAt800Characters) {
  std::string long_text = "  ";
  for (int i = 0; i < 801; ++i) long_text += "字";
  long_text += "\n";
  const auto evidence = collect_voice_draft_evidence({paste_at("p", 100'000), paste_at("q", 200'000)},
                                                     std::vector{dictation("long", 100, long_text),
                                                                 dictation("short", 200, " 好的 ")});
  ASSERT_EQ(evidence.size(), 2u);
  EXPECT_EQ(evidence[0].draft_text.size(), 800u * 3);
  EXPECT_TRUE(evidence[0].truncated);
  EXPECT_EQ(evidence[1], (VoiceDraftEvidence{"q", "short", "好的", false}));
}

TEST(LearningVoiceDrafts, AnUnreadableHistoryIsLoggedOnceAndGivesNothing) {
  log::Capture capture;
  EXPECT_TRUE(collect_voice_draft_evidence({paste_at("p", 100'000)}, std::vector<DictationRecord>{}).empty());
  EXPECT_TRUE(capture.messages().empty());
  const DictationHistory broken = std::unexpected(DictationHistoryError{DictationHistoryError::Kind::parse, "bad"});
  EXPECT_TRUE(collect_voice_draft_evidence({paste_at("p", 100'000)}, broken).empty());
  const DictationHistory unreadable = std::unexpected(DictationHistoryError{DictationHistoryError::Kind::read, "io"});
  EXPECT_TRUE(collect_voice_draft_evidence({}, unreadable).empty());
  EXPECT_THAT(capture.messages(),
              ::testing::ElementsAre("[TotalRecall] Failed to parse transcription store for voice draft evidence: bad",
                                     "[TotalRecall] Failed to read transcription store for voice draft evidence: io"));
}

}  // namespace voice_drafts_test
}  // namespace orvane::total_recall::learning
