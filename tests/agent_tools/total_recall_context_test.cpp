// total_recall_context over a real episode store: the definition as the
// model sees it, the mode switch, search with its filters, limits and
// summary excerpts, and read with its events, images and structured data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "agent/parameter_schema.h"
#include "agent_tools/total_recall_context/context_results.h"
#include "agent_tools/total_recall_context/latest_segment_tool.h"
#include "agent_tools/total_recall_context/total_recall_context_tool.h"
#include "json/read_write.h"
#include "recall_store_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/learning/learning_paths.h"

namespace orvane::agent {
namespace {

using json::Value;
using recall_fixture::kMay1Noon;
using ::testing::HasSubstr;

std::string event_id(int i) { return fmt::format("tr_{:02}", i); }

TEST(TotalRecallToolDefinitions, AreWhatTheModelIsShown) {
  const ToolDefinition context = total_recall_context_tool_definition();
  EXPECT_EQ(context.name, "total_recall_context");
  EXPECT_EQ(context.description,
            "read-only Total Recall context tool for the chat Agent. Use search to find episodes by date/app/query, "
            "then read to load summary, event evidence, and optional screenshots. It does not write memory or run "
            "Total Recall learning.");
  EXPECT_EQ(
      serialize_json_schema(context.parameters).dump(),
      R"json({"properties":{"app":{"description":"Optional app filter for search, such as Codex or 微信.","type":"string"},"date":{"description":"Local date filter for search, formatted YYYY-MM-DD.","type":"string"},"episode_id":{"description":"Episode id to load when mode=read.","type":"string"},"include_events":{"description":"Include event metadata when mode=read. Default true.","type":"boolean"},"include_images":{"description":"Attach key screenshots as model-visible images when mode=read. Default false.","type":"boolean"},"include_summary":{"description":"Include the episode summary when mode=read. Default true.","type":"boolean"},"limit":{"default":20,"description":"Maximum search results. Default 20, hard cap 50.","type":"integer"},"max_events":{"default":30,"description":"Maximum event metadata entries for read. Default 30, hard cap 100.","type":"integer"},"max_images":{"default":4,"description":"Maximum screenshots to attach for read. Default 4, hard cap 8.","type":"integer"},"mode":{"description":"search finds relevant Total Recall episodes; read loads one episode's evidence.","enum":["search","read"],"type":"string"},"query":{"description":"Optional keyword search across episode metadata and summaries.","type":"string"}},"required":["mode"],"type":"object"})json");

  const ToolDefinition segment = latest_segment_tool_definition();
  EXPECT_EQ(segment.name, "load_latest_total_recall_segment_context");
  EXPECT_EQ(segment.description,
            "加载最近相关的 Total Recall "
            "活动片段，作为短期视觉上下文。仅当当前截图/"
            "用户指令不足以理解“刚才/上面/之前看到的图片或聊天内容”等视觉指代时使用。此工具不会搜索更早的失败片段，也不会跨片段边界。");
  EXPECT_EQ(
      serialize_json_schema(segment.parameters).dump(),
      R"json({"properties":{"cursor":{"description":"Pagination cursor returned by a previous call. Omit on first call.","type":"integer"},"max_images":{"default":6,"description":"Maximum images to load from the latest relevant Total Recall segment. Default 6, hard cap 12.","type":"integer"},"reason":{"description":"Why the current screenshot is insufficient and what recent visual context is needed.","type":"string"}},"required":["reason"],"type":"object"})json");
}

TEST(ContainsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* needle;
    bool found;
  };
  for (const Case& c : std::vector<Case>{{"", "", true},
                                         {"WeChat", "", true},
                                         {"Project WeChat", "WECHAT", true},
                                         {"微信群聊", "微信", true},
                                         {"ÄRGER", "ärger", false},
                                         {"Ｗechat", "wechat", false},
                                         {"We", "WeChat", false}}) {
    EXPECT_EQ(contains_ignoring_ascii_case(c.text, c.needle), c.found) << c.text << " / " << c.needle;
  }
}

class TotalRecallContext : public ::testing::Test {
 protected:
  ToolOutcome call(const Value& arguments) const { return execute_total_recall_context(arguments, store.dir()); }
  Value document(const Value& arguments) const {
    auto outcome = call(arguments);
    EXPECT_TRUE(outcome) << arguments.dump() << ": " << outcome.error();
    return outcome ? *json::parse(outcome->output) : Value();
  }
  std::vector<std::string> found(const Value& arguments) const {
    std::vector<std::string> ids;
    const Value listed = document(arguments);
    for (const Value& item : listed["episodes"]) ids.push_back(item["episode_id"]);
    return ids;
  }
  void summary_file(std::string_view name, std::string_view text) const {
    store.write(std::filesystem::relative(total_recall::learning::learning_summaries_dir(store.dir()), store.dir()) /
                    (std::string(name) + ".md"),
                text);
  }
  test::ScopedTimeZone zone{"UTC0"};
  recall_fixture::RecallStore store;
};

TEST_F(TotalRecallContext, ModeIsTrimmedAndCaseSensitive) {
  store.episode("WeChat:1", {store.event("tr_1", kMay1Noon)});
  const auto searched = call({{"mode", " search\n"}});
  ASSERT_TRUE(searched) << searched.error();
  EXPECT_EQ(searched->title, "全面回忆搜索");
  EXPECT_EQ(searched->preview, "ok");
  EXPECT_FALSE(searched->data.has_value());
  EXPECT_EQ(call({{"mode", " Search "}}).error(), "Unsupported total_recall_context mode: Search");
  EXPECT_EQ(call({{"mode", "READ"}}).error(), "Unsupported total_recall_context mode: READ");
  EXPECT_THAT(call(Value::object()).error(), HasSubstr("mode"));
  EXPECT_EQ(call({{"mode", "read"}, {"episode_id", "  "}}).error(), "episode_id is required when mode=read");
  EXPECT_EQ(call({{"mode", "read"}, {"episode_id", " WeChat:9 "}}).error(), "Total Recall episode not found: WeChat:9");
}

TEST_F(TotalRecallContext, SearchLimitIsClampedAndKeepsNewestFirst) {
  for (int i = 0; i < 55; ++i) store.episode("E:" + std::to_string(i), {store.event("tr_" + std::to_string(i), kMay1Noon + i)});
  EXPECT_EQ(found({{"mode", "search"}, {"limit", 0}}), std::vector<std::string>{"E:54"});
  EXPECT_EQ(found({{"mode", "search"}, {"limit", 1000}}).size(), 50u);
  const auto defaulted = found({{"mode", "search"}});
  ASSERT_EQ(defaulted.size(), 20u);
  EXPECT_EQ(defaulted.front(), "E:54");
  EXPECT_EQ(defaulted.back(), "E:35");
}

TEST_F(TotalRecallContext, SearchFiltersByLocalDateAppAndKeyword) {
  constexpr std::int64_t kMarch6Late = 1741304400000;  // 2025-03-06 23:40 UTC
  auto late = store.event("tr_late", kMarch6Late);
  auto after_midnight = store.event("tr_next", kMarch6Late + 40 * 60'000);
  store.episode("WeChat:night", {late, after_midnight}, "WeChat");
  auto titled = store.event("tr_title", kMay1Noon, "JPEG", total_recall::CaptureTrigger::click, "微信");
  titled.window = "Project Orion chat";
  titled.capture_role = "needle_role";
  store.episode("微信:day", {titled}, "微信");

  EXPECT_EQ(found({{"mode", "search"}, {"date", " 2025-03-07 "}}), std::vector<std::string>{"WeChat:night"});
  EXPECT_EQ(found({{"mode", "search"}, {"date", "2025-03-06"}}), std::vector<std::string>{"WeChat:night"});
  EXPECT_TRUE(found({{"mode", "search"}, {"date", "2025-3-7"}}).empty());
  EXPECT_EQ(found({{"mode", "search"}, {"app", "wechat"}}), std::vector<std::string>{"WeChat:night"});
  EXPECT_EQ(found({{"mode", "search"}, {"app", "微信"}}), std::vector<std::string>{"微信:day"});
  EXPECT_EQ(found({{"mode", "search"}, {"query", "orion"}}), std::vector<std::string>{"微信:day"});
  EXPECT_TRUE(found({{"mode", "search"}, {"query", "needle_role"}}).empty());

  const Value none = document({{"mode", "search"}, {"app", "Slack"}, {"query", " "}});
  EXPECT_EQ(none["status"], "ok");
  EXPECT_EQ(none["count"], 0);
  EXPECT_EQ(none["episodes"], Value::array());
  EXPECT_EQ(none["filters"], (Value{{"app", "Slack"}, {"date", nullptr}, {"query", nullptr}}));
}

TEST_F(TotalRecallContext, SearchItemsCarryTheEpisodeAndItsSummaryExcerpt) {
  const std::string exact(360, 'a');
  summary_file("exact", "---\ntitle: x\n---\n\n  " + exact + "\n");
  summary_file("long", std::string(360, 'b') + "超");
  summary_file("open", "---\nno closing line\n");
  store.episode("A:1", {store.event("tr_a", kMay1Noon + 1)}, "A", "recall://summary/exact.md");
  store.episode("B:1", {store.event("tr_b", kMay1Noon + 2)}, "B", "recall://summary/long");
  store.episode("C:1", {store.event("tr_c", kMay1Noon + 3)}, "C", "recall://summary/open.md");
  store.episode("D:1", {store.event("tr_d", kMay1Noon + 4)}, "D", "recall://summary/../exact");
  store.episode("E:1", {store.event("tr_e", kMay1Noon + 5)}, "E", "recall://summary/sub/exact");
  store.episode("F:1", {store.event("tr_f", kMay1Noon + 6)}, "F", "recall://summary/sub\\exact");
  store.episode("G:1", {store.event("tr_g", kMay1Noon + 7)}, "G", "recall://summary/missing");

  const Value listed = document({{"mode", "search"}});
  const Value& items = listed["episodes"];
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[6], (Value{{"activity_key", "A"}, {"app", "A"}, {"end_ms", kMay1Noon + 1}, {"episode_id", "A:1"},
                             {"event_count", 1}, {"run_id", nullptr}, {"start_ms", kMay1Noon + 1},
                             {"status", "closed"}, {"summary_excerpt", exact},
                             {"summary_uri", "recall://summary/exact.md"}}));
  EXPECT_EQ(items[5]["summary_excerpt"], std::string(360, 'b') + "…");
  EXPECT_EQ(items[4]["summary_excerpt"], "---\nno closing line");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(items[i]["summary_excerpt"].is_null()) << items[i]["episode_id"];
  EXPECT_EQ(found({{"mode", "search"}, {"query", "AAAA"}}), std::vector<std::string>{"A:1"});
}

TEST_F(TotalRecallContext, ADamagedSummaryFailsOnlyTheReadOfItsEpisode) {
  summary_file("broken", "\xff\xfe not text");
  store.episode("Broken:1", {store.event("tr_x", kMay1Noon, "JPEG", total_recall::CaptureTrigger::click, "Broken")},
                "Broken", "recall://summary/broken");
  store.episode("WeChat:1", {store.event("tr_y", kMay1Noon + 1)}, "WeChat");
  EXPECT_EQ(found({{"mode", "search"}, {"query", "wechat"}}), std::vector<std::string>{"WeChat:1"});
  EXPECT_EQ(found({{"mode", "search"}}), (std::vector<std::string>{"WeChat:1", "Broken:1"}));
  EXPECT_THAT(call({{"mode", "read"}, {"episode_id", "Broken:1"}}).error(),
              ::testing::StartsWith("Failed to read summary: "));
  EXPECT_TRUE(call({{"mode", "read"}, {"episode_id", "Broken:1"}, {"include_summary", false}}));
}

TEST_F(TotalRecallContext, ReadListsEventsAndAttachesTheFirstReadableScreenshots) {
  std::vector<total_recall::TotalRecallEvent> events;
  for (int i = 0; i < 31; ++i) {
    events.push_back(store.event(event_id(i), kMay1Noon + i * 1000, i == 0 ? "" : "shot" + std::to_string(i)));
  }
  events[1].window = "Chat";
  events[1].trigger = total_recall::CaptureTrigger::app_switch;
  store.episode("WeChat:read", events);

  const auto read = call({{"mode", "read"}, {"episode_id", "WeChat:read"}, {"include_images", true}, {"max_images", 2}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->title, "全面回忆上下文");
  EXPECT_EQ(read->preview, "31 events, 2 images");
  const Value doc = *json::parse(read->output);
  EXPECT_EQ(doc["status"], "loaded");
  EXPECT_EQ(doc["events"].size(), 30u);
  EXPECT_TRUE(doc["events_truncated"]);
  EXPECT_EQ(doc["episode"]["event_count"], 31);
  EXPECT_EQ(doc["events"][1],
            (Value{{"app", "WeChat"}, {"capture_role", "interaction"}, {"conversation_key", nullptr},
                   {"draft_related", false}, {"event_id", event_id(1)}, {"screenshot_path", events[1].screenshot_path},
                   {"thumb_path", events[1].thumb_path}, {"timestamp_ms", kMay1Noon + 1000}, {"trigger", "AppSwitch"},
                   {"window", "Chat"}}));
  EXPECT_EQ(doc["image_evidence"],
            (Value{{{"event_id", event_id(1)}, {"image_index", 1}, {"screenshot_path", events[1].screenshot_path},
                    {"timestamp_ms", kMay1Noon + 1000}, {"trigger", "AppSwitch"}},
                   {{"event_id", event_id(2)}, {"image_index", 2}, {"screenshot_path", events[2].screenshot_path},
                    {"timestamp_ms", kMay1Noon + 2000}, {"trigger", "Click"}}}));
  EXPECT_EQ(doc["images_returned"], 2);
  EXPECT_EQ(read->output.find("c2hvdDE="), std::string::npos) << "the text carries paths only";
  ASSERT_TRUE(read->data);
  EXPECT_EQ(*read->data, (Value{{"episode_id", "WeChat:read"},
                                {"images",
                                 {{{"description", "Total Recall screenshot for event " + event_id(1)},
                                   {"image_base64", "c2hvdDE="},
                                   {"mime", "image/jpeg"},
                                   {"screenshot_path", events[1].screenshot_path}},
                                  {{"description", "Total Recall screenshot for event " + event_id(2)},
                                   {"image_base64", "c2hvdDI="},
                                   {"mime", "image/jpeg"},
                                   {"screenshot_path", events[2].screenshot_path}}}},
                                {"screenshot_paths", {events[1].screenshot_path, events[2].screenshot_path}}}));
}

TEST_F(TotalRecallContext, ImagesComeOnlyFromTheEventWindowEvenWithoutTheEventList) {
  std::vector<total_recall::TotalRecallEvent> events;
  for (int i = 0; i < 32; ++i) events.push_back(store.event(event_id(i), kMay1Noon + i, i < 29 ? "" : "late"));
  store.episode("WeChat:late", events);
  const Value args{{"mode", "read"}, {"episode_id", "WeChat:late"}, {"include_events", false}, {"include_images", true}};
  const auto read = call(args);
  ASSERT_TRUE(read) << read.error();
  const Value doc = *json::parse(read->output);
  EXPECT_EQ(doc["events"], Value::array());
  EXPECT_FALSE(doc["events_truncated"]);
  EXPECT_EQ(doc["images_returned"], 1) << "only event 30 of the first 30 has a screenshot";

  Value without_images = args;
  without_images["include_images"] = false;
  const auto plain = call(without_images);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->preview, "32 events, 0 images");
  EXPECT_FALSE(plain->data.has_value());
  const Value plain_doc = *json::parse(plain->output);
  EXPECT_EQ(plain_doc["image_evidence"], Value::array());
  EXPECT_EQ(plain_doc["images_returned"], 0);
  EXPECT_TRUE(plain_doc["summary"].is_null());
}

}  // namespace
}  // namespace orvane::agent
