// The orderings and small conversions callers rely on: their keys, their
// tie-breaks, and stability.
#include <gtest/gtest.h>

#include "json/read_write.h"
#include "store_fixture.h"
#include "total_recall/orderings.h"

namespace orvane::total_recall {
namespace {

using fixture::ids_of;
using fixture::make_event;

TotalRecallEvent event_of(std::string id, std::int64_t time, CaptureTrigger trigger) {
  TotalRecallEvent event = make_event(std::move(id), time);
  event.trigger = trigger;
  return event;
}

TEST(TotalRecallOrderings, EventsByTimeThenId) {
  std::vector<TotalRecallEvent> events{make_event("b", 5), make_event("a", 5), make_event("z", 1)};
  sort_events_insert_step(events);
  EXPECT_EQ(ids_of(events), (std::vector<std::string>{"z", "a", "b"}));
}

TEST(TotalRecallOrderings, ContextScreenshotsByTriggerPreferenceThenNewest) {
  std::vector<TotalRecallEvent> events{
      event_of("send 10:05", 1005, CaptureTrigger::enter_send), event_of("idle old", 900, CaptureTrigger::idle),
      event_of("click 10:00", 1000, CaptureTrigger::click),     event_of("idle new", 950, CaptureTrigger::idle),
      event_of("typing", 100, CaptureTrigger::typing_pause),    event_of("visual", 2000, CaptureTrigger::visual_change),
      event_of("manual", 10, CaptureTrigger::manual)};
  order_context_screenshots(events);
  EXPECT_EQ(ids_of(events), (std::vector<std::string>{"click 10:00", "manual", "typing", "send 10:05", "visual",
                                                      "idle new", "idle old"}));
}

TEST(TotalRecallOrderings, SkipEntriesByTriggerPositionThenReason) {
  std::vector<TotalRecallSkipStatEntry> entries{{CaptureTrigger::click, "low_diff", 1},
                                                {CaptureTrigger::voice_input_paste, "a", 1},
                                                {CaptureTrigger::app_switch, "z", 1},
                                                {CaptureTrigger::voice_assistant_paste, "a", 1},
                                                {CaptureTrigger::click, "duplicate_frame", 1},
                                                {CaptureTrigger::enter_send, "a", 1}};
  order_skip_stat_entries(entries);
  std::vector<std::pair<CaptureTrigger, std::string>> order;
  for (const auto& entry : entries) order.emplace_back(entry.trigger, entry.reason);
  EXPECT_EQ(order, (std::vector<std::pair<CaptureTrigger, std::string>>{{CaptureTrigger::app_switch, "z"},
                                                                         {CaptureTrigger::enter_send, "a"},
                                                                         {CaptureTrigger::voice_assistant_paste, "a"},
                                                                         {CaptureTrigger::voice_input_paste, "a"},
                                                                         {CaptureTrigger::click, "duplicate_frame"},
                                                                         {CaptureTrigger::click, "low_diff"}}));
}

TEST(TotalRecallOrderings, LegacySummariesByStartThenId) {
  std::vector<LegacySummaryEntry> entries{{"b:5", "x", 5}, {"a:5", "y", 5}, {"c:1", "z", 1}};
  order_legacy_summary_entries(entries);
  EXPECT_EQ(entries[0].episode_id, "c:1");
  EXPECT_EQ(entries[1].episode_id, "a:5");
  EXPECT_EQ(entries[2].episode_id, "b:5");
}

TEST(TotalRecallOrderings, ActivityKeysAndTheLegacyCollection) {
  struct Case {
    std::optional<std::string> conversation_key;
    std::string app;
    std::string key;
  };
  for (const auto& c : std::initializer_list<Case>{{" WeChat :Chat A", "x", "WeChat"},
                                                   {"NoColon", "x", "NoColon"},
                                                   {":title", " Lark ", "Lark"},
                                                   {"  ", "Lark", "Lark"},
                                                   {std::nullopt, "  ", "unknown-app"}}) {
    TotalRecallEvent event = make_event("e", 1);
    event.conversation_key = c.conversation_key;
    event.app = c.app;
    EXPECT_EQ(event_activity_key(event), c.key) << c.conversation_key.value_or("(none)");
  }

  std::vector<TotalRecallEvent> events{make_event("before", 99), make_event("at", 100), make_event("claimed", 150),
                                       make_event("other", 160), make_event("late", 200)};
  for (auto& event : events) event.conversation_key = event.id == "other" ? "Lark:x" : "WeChat:x";
  EXPECT_EQ(ids_of(collect_legacy_activity_events(events, 100, "WeChat", {"claimed"})),
            (std::vector<std::string>{"at", "late"}));
}

TEST(TotalRecallOrderings, IndexesAndRepeatsKeepTheirRule) {
  std::unordered_map<std::string, TotalRecallEvent> index;
  extend_event_index(index, {make_event("a", 1), make_event("a", 2)});
  EXPECT_EQ(index.at("a").timestamp_ms, 2);

  std::vector<StoredEpisode> episodes{{.id = "x", .start_ms = 1}, {.id = "y", .start_ms = 2}, {.id = "x", .start_ms = 3}};
  retain_episodes_matching(episodes);
  ASSERT_EQ(episodes.size(), 2u);
  EXPECT_EQ(episodes[0].start_ms, 1);
  EXPECT_EQ(episodes[1].id, "y");
}

TEST(TotalRecallOrderings, AContextPageIsOneImageItemPerScreenshot) {
  const auto items = format_total_recall_context_page({{"memory/.total-recall/assets/d/a.jpg", "10:00 WeChat", "QUJD"}});
  EXPECT_EQ(json::write_compact(items),
            R"([{"image_base64":"QUJD","mime":"image/jpeg","screenshot_path":"memory/.total-recall/assets/d/a.jpg",)"
            R"("description":"10:00 WeChat"}])");
  EXPECT_EQ(json::write_compact(format_total_recall_context_page({})), "[]");
}

}  // namespace
}  // namespace orvane::total_recall
