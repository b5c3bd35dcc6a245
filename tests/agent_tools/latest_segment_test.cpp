// The voice assistant's latest-segment tool over a real episode store: which
// segment the key press finds, which frames it offers and in what order, its
// pages, and the results without a segment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "agent_tools/total_recall_context/latest_segment.h"
#include "agent_tools/total_recall_context/latest_segment_tool.h"
#include "json/read_write.h"
#include "recall_store_fixture.h"

namespace orvane::agent {
namespace {

using json::Value;
using recall_fixture::kMay1Noon;
using total_recall::CaptureTrigger;

constexpr std::int64_t kTrigger = kMay1Noon + 3'600'000;

class LatestSegment : public ::testing::Test {
 protected:
  std::optional<std::string> chosen(const std::optional<input::FocusInfo>& focus = std::nullopt) const {
    auto segment = select_latest_segment(store.dir(), kTrigger, focus);
    EXPECT_TRUE(segment) << segment.error();
    return segment && *segment ? std::optional<std::string>((*segment)->id) : std::nullopt;
  }
  ToolOutcome call(const Value& arguments, std::optional<std::int64_t> trigger = kTrigger) const {
    ToolContext context;
    context.data_dir = store.dir();
    context.trigger_time_ms = trigger;
    return execute_latest_segment_context(arguments, context);
  }
  Value page(const Value& arguments) const {
    auto outcome = call(arguments);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *json::parse(outcome->output) : Value();
  }
  static std::vector<std::string> ids_of(const Value& images) {
    std::vector<std::string> ids;
    for (const Value& image : images) ids.push_back(image["event_id"]);
    return ids;
  }
  recall_fixture::RecallStore store;
};

TEST_F(LatestSegment, ChoosesTheNewestEpisodeEndingInTheQuarterHourBeforeTheKeyPress) {
  store.episode("edge", {store.event("tr_edge", kTrigger - 900'000)});
  EXPECT_EQ(chosen(), "edge");

  recall_fixture::RecallStore older;
  older.episode("stale", {older.event("tr_stale", kTrigger - 900'001)});
  auto none = select_latest_segment(older.dir(), kTrigger, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  store.episode("ongoing", {store.event("tr_before", kTrigger - 1000), store.event("tr_after", kTrigger + 1)});
  EXPECT_EQ(chosen(), "edge") << "an episode that went on after the key press is passed over";
  store.episode("recent", {store.event("tr_recent", kTrigger - 5000)});
  EXPECT_EQ(chosen(), "recent");
}

TEST_F(LatestSegment, TheFocusFilterComparesExactly) {
  store.episode("lower", {store.event("tr_lower", kTrigger - 1000, "JPEG", CaptureTrigger::click, "wechat")}, "wechat");
  auto keyed = store.event("tr_keyed", kTrigger - 2000, "JPEG", CaptureTrigger::click, "Other");
  keyed.conversation_key = "WeChat:group";
  store.episode("keyed", {keyed}, "Other");
  input::FocusInfo focus;
  focus.app_name = "WeChat";
  EXPECT_EQ(chosen(focus), "keyed");
  EXPECT_EQ(chosen(), "lower");
}

TEST_F(LatestSegment, FrameCandidatesAreDistinctExistingAndBestFirst) {
  auto idle = store.event("tr_idle", kTrigger - 9000, "i", CaptureTrigger::idle);
  auto click = store.event("tr_click", kTrigger - 5000, "c", CaptureTrigger::click);
  auto old_hash = store.event("tr_hash_old", kTrigger - 8000, "h1", CaptureTrigger::enter_send);
  auto new_hash = store.event("tr_hash_new", kTrigger - 4000, "h2", CaptureTrigger::enter_send);
  old_hash.frame_hash = new_hash.frame_hash = 42;
  auto old_path = store.event("tr_path", kTrigger - 7000, "p", CaptureTrigger::typing_pause);
  auto new_path = old_path;
  new_path.id = "tr_path_again";
  new_path.timestamp_ms = kTrigger - 3000;
  auto missing = store.event("tr_missing", kTrigger - 2000, "", CaptureTrigger::app_switch);
  const std::vector events{idle, old_hash, old_path, click, new_hash, new_path, missing};

  const auto candidates = segment_frame_candidates(store.dir(), events);
  std::vector<std::string> ids;
  for (const auto& event : candidates) ids.push_back(event.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"tr_click", "tr_path_again", "tr_hash_new", "tr_idle"}));

  store.episode("seg", events);
  const Value doc = page(Value::object());
  EXPECT_EQ(ids_of(doc["images"]), (std::vector<std::string>{"tr_idle", "tr_click", "tr_hash_new", "tr_path_again"}))
      << "a page is shown oldest first";
  auto hint = preflight_latest_segment(store.dir(), kTrigger, std::nullopt);
  ASSERT_TRUE(hint && *hint);
  EXPECT_EQ((*hint)->segment_id, "seg");
  EXPECT_EQ((*hint)->image_count, 4u);
}

TEST_F(LatestSegment, PagesThroughTheCandidatesWithTheCursor) {
  std::vector<total_recall::TotalRecallEvent> events;
  for (int i = 0; i < 8; ++i) events.push_back(store.event(fmt::format("tr_{}", i), kTrigger - 10'000 + i * 1000, "x"));
  store.episode("eight", events);

  const auto first = call({{"reason", "what was sent"}});
  ASSERT_TRUE(first) << first.error();
  const Value one = *json::parse(first->output);
  EXPECT_EQ(one["images_returned"], 6);
  EXPECT_TRUE(one["has_more"]);
  EXPECT_EQ(one["next_cursor"], 6);
  EXPECT_EQ(first->preview, "6 images from eight");

  const Value two = page({{"cursor", 6}});
  EXPECT_EQ(ids_of(two["images"]), (std::vector<std::string>{"tr_0", "tr_1"}));
  EXPECT_EQ(two["images"][0]["image_index"], 1);
  EXPECT_EQ(two["images"][1]["image_index"], 2);
  EXPECT_FALSE(two["has_more"]);
  EXPECT_TRUE(two["next_cursor"].is_null());

  const auto past = call({{"cursor", 8}});
  ASSERT_TRUE(past);
  const Value end = *json::parse(past->output);
  EXPECT_EQ(end["status"], "no_images");
  EXPECT_EQ(end["images_returned"], 0);
  EXPECT_EQ(end["images"], Value::array());
  EXPECT_EQ(past->preview, "0 images from eight");
  EXPECT_EQ(*past->data, (Value{{"images", Value::array()}, {"screenshot_paths", Value::array()}, {"segment_id", "eight"}}));

  EXPECT_EQ(page({{"max_images", 0}})["images_returned"], 1);
}

TEST_F(LatestSegment, APageHoldsAtMostTwelveFrames) {
  std::vector<total_recall::TotalRecallEvent> events;
  for (int i = 0; i < 14; ++i) events.push_back(store.event(fmt::format("tr_{:02}", i), kTrigger - 20'000 + i * 1000, "x"));
  store.episode("many", events);
  const Value doc = page({{"max_images", 50}});
  EXPECT_EQ(doc["images_returned"], 12);
  EXPECT_EQ(doc["next_cursor"], 12);
}

TEST_F(LatestSegment, TheDocumentKeepsItsFieldOrderAndTheImagesTravelApart) {
  auto event = store.event("tr_one", kTrigger - 2999, "jpeg", CaptureTrigger::voice_assistant_paste);
  event.capture_role = "voice_output";
  event.window = "群聊";
  store.episode("WeChat:1", {event});
  const auto loaded = call({{"reason", "r"}});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->title, "全面回忆上下文");
  EXPECT_EQ(loaded->output, fmt::format(R"({{
  "status": "loaded",
  "segment_id": "WeChat:1",
  "start_ms": {0},
  "end_ms": {0},
  "app": "WeChat",
  "event_count": 1,
  "images_returned": 1,
  "has_more": false,
  "next_cursor": null,
  "images": [
    {{
      "image_index": 1,
      "event_id": "tr_one",
      "timestamp_ms": {0},
      "seconds_before_trigger": 2,
      "trigger": "VoiceAssistantPaste",
      "capture_role": "voice_output",
      "window": "群聊",
      "conversation_key": null,
      "screenshot_path": "{1}",
      "description": "zov粘贴内容后的画面；time_ms={0}；role=voice_output"
    }}
  ]
}})",
                                        kTrigger - 2999, event.screenshot_path));
  EXPECT_EQ(*loaded->data,
            (Value{{"images",
                    {{{"description", "zov粘贴内容后的画面；time_ms=" + std::to_string(kTrigger - 2999) + "；role=voice_output"},
                      {"image_base64", "anBlZw=="},
                      {"mime", "image/jpeg"},
                      {"screenshot_path", event.screenshot_path}}}},
                   {"screenshot_paths", {event.screenshot_path}},
                   {"segment_id", "WeChat:1"}}));
}

TEST_F(LatestSegment, WithoutAGateOrASegmentTheModelIsToldSo) {
  const auto unavailable = call({{"reason", "r"}}, std::nullopt);
  ASSERT_TRUE(unavailable);
  EXPECT_EQ(unavailable->output,
            "{\n  \"reason\": \"no_available_segment_at_session_start\",\n  \"status\": \"unavailable\"\n}");
  EXPECT_EQ(unavailable->preview, "unavailable");
  EXPECT_FALSE(unavailable->data.has_value());

  const auto none = call({{"reason", "看刚才的图"}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->output, "{\n  \"reason\": \"看刚才的图\",\n  \"status\": \"no_recent_segment\"\n}");
  EXPECT_EQ(none->preview, "no_recent_segment");
  EXPECT_EQ(*json::parse(call(Value::object())->output), (Value{{"reason", nullptr}, {"status", "no_recent_segment"}}));
  EXPECT_FALSE(call({{"cursor", "6"}}));

  store.episode("blind", {store.event("tr_blind", kTrigger - 1000, "")});
  auto hint = preflight_latest_segment(store.dir(), kTrigger, std::nullopt);
  ASSERT_TRUE(hint);
  EXPECT_FALSE(*hint) << "a segment without a screenshot is not offered";
}

}  // namespace
}  // namespace orvane::agent
