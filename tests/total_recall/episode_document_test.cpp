// The episode document the learning agent reads: key order, nulls, trigger
// names, and read_episode over the store with a dictation history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/read_write.h"
#include "store_fixture.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/episode_document.h"

namespace orvane::total_recall::learning {
namespace episode_document_test {

constexpr std::int64_t kMorning = 1714550400000;

DictationHistoryReader history_of(std::vector<DictationRecord> records) {
  return [records](const std::filesystem::path&) -> DictationHistory { return records; };
}

TEST(LearningEpisodeDocument, ReadEpisodeWritesTheSegmentInSortedKeyOrder) {
  test::TempDir config;
  TotalRecallEvent paste = fixture::make_event("tr_2", kMorning + 2000);
  paste.trigger = CaptureTrigger::voice_input_paste;
  paste.window = "周报 - 文档";
  paste.capture_role = "voice_output";
  paste.draft_related = true;
  paste.frame_hash = 9;
  TotalRecallEvent first = fixture::make_event("tr_1", kMorning + 1000);
  first.trigger = CaptureTrigger::app_switch;
  first.conversation_key = "chat:张三";
  ASSERT_TRUE(append_total_recall_event(config.path(), paste));
  ASSERT_TRUE(append_total_recall_event(config.path(), first));

  const ReadEpisodeArgs request{"seg \"1\"", kMorning, kMorning + 5000, {}};
  const auto document = read_episode_for_learning(
      config.path(), request, request,
      history_of({{"rec-1", "  本周完成了登录页  ", "success", "voice_input", (kMorning + 2500) / 1000, std::nullopt}}));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(*document, R"({
  "events": [
    {
      "app": "WeChat",
      "capture_role": "",
      "conversation_key": "chat:张三",
      "draft_related": false,
      "id": "tr_1",
      "timestamp_ms": 1714550401000,
      "trigger": "AppSwitch",
      "window": null
    },
    {
      "app": "WeChat",
      "capture_role": "voice_output",
      "conversation_key": null,
      "draft_related": true,
      "id": "tr_2",
      "timestamp_ms": 1714550402000,
      "trigger": "VoiceInputPaste",
      "window": "周报 - 文档"
    }
  ],
  "events_total": 2,
  "image_evidence": [
    {
      "event_id": "tr_1",
      "image_index": 1,
      "trigger": "AppSwitch"
    },
    {
      "event_id": "tr_2",
      "image_index": 2,
      "trigger": "VoiceInputPaste"
    }
  ],
  "segment_id": "seg \"1\"",
  "time_range": {
    "end_ms": 1714550405000,
    "start_ms": 1714550400000
  },
  "voice_drafts": [
    {
      "draft_text": "本周完成了登录页",
      "event_id": "tr_2",
      "record_id": "rec-1",
      "truncated": false
    }
  ]
})");
}

TEST(LearningEpisodeDocument, AnEmptyRangeAndAFailingLoader) {
  test::TempDir config;
  const ReadEpisodeArgs backwards{"seg", 10, 5, {}};
  EXPECT_EQ(read_episode_for_learning(config.path(), backwards, backwards, history_of({})).value(),
            "{\n  \"events\": [],\n  \"events_total\": 0,\n  \"image_evidence\": [],\n  \"segment_id\": \"seg\",\n"
            "  \"time_range\": {\n    \"end_ms\": 5,\n    \"start_ms\": 10\n  },\n  \"voice_drafts\": []\n}");
  test::write_file(total_recall_events_dir(config.path()), "a file where the folder should be");
  const ReadEpisodeArgs listed{"seg", 0, 0, {"a"}};
  EXPECT_EQ(read_episode_for_learning(config.path(), listed, listed, history_of({})).error(),
            load_total_recall_events(config.path(), 0).error());
}

}  // namespace episode_document_test
}  // namespace orvane::total_recall::learning
