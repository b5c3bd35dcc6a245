// The stored frame record and the skip statistics as files hold them: the
// compact line the capture writes, and the reading rules every loader applies
// (exact integers, presence, duplicates, the trigger's forms, the positional
// form, nothing after the record).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "total_recall/event_json.h"

namespace orvane::total_recall {
namespace {

constexpr std::string_view kFullLine =
    R"({"id":"tr_1718000000000_9c1f04ab","timestamp_ms":1718000000000,"trigger":"enter_send","app":"WeChat",)"
    R"("window":"Chat A","conversation_key":"WeChat:Chat A",)"
    R"("screenshot_path":"memory/.total-recall/assets/2024-06-10/tr_1718000000000_9c1f04ab.jpg",)"
    R"("thumb_path":"memory/.total-recall/thumbs/2024-06-10/tr_1718000000000_9c1f04ab.jpg",)"
    R"("width":1280,"height":720,"file_size":52344,"diff_score":0.25,"frame_hash":18446744073709551615,)"
    R"("capture_role":"post_send","draft_related":false})";

// The required keys only, for cases that add or change one member.
std::string minimal_line(std::string_view extra = {}) {
  return std::string(R"({"id":"a","timestamp_ms":1,"trigger":"click","app":"x","screenshot_path":"s",)"
                     R"("thumb_path":"t","width":2,"height":3,"file_size":4,"draft_related":true)") +
         std::string(extra) + "}";
}

TEST(TotalRecallEventRecord, WritesTheCaptureLineInTableOrderAndReadsItBack) {
  auto event = json::read_text<TotalRecallEvent>(kFullLine);
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(event->trigger, CaptureTrigger::enter_send);
  EXPECT_EQ(event->frame_hash, std::numeric_limits<std::uint64_t>::max());  // every digit kept
  EXPECT_EQ(json::write_compact(*event), kFullLine);
}

TEST(TotalRecallEventRecord, EmptyOptionalsAreLeftOutAndANonFiniteScoreIsNull) {
  TotalRecallEvent event;
  event.id = "a";
  event.diff_score = std::numeric_limits<double>::quiet_NaN();
  const std::string line = json::write_compact(event);
  EXPECT_EQ(line,
            R"({"id":"a","timestamp_ms":0,"trigger":"app_switch","app":"","screenshot_path":"","thumb_path":"",)"
            R"("width":0,"height":0,"file_size":0,"diff_score":null,"draft_related":false})");
  // The null reads back as no score.
  auto back = json::read_text<TotalRecallEvent>(line);
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(back->diff_score);
}

TEST(TotalRecallEventRecord, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    const char* error_part;  // nullptr: reads
  };
  const Case cases[] = {
      {"minimal", minimal_line(), nullptr},
      {"unknown key with a nested value", minimal_line(R"(,"extra":{"a":[1,{"b":null}]})"), nullptr},
      {"window absent, key null", minimal_line(R"(,"conversation_key":null)"), nullptr},
      {"capture_role null", minimal_line(R"(,"capture_role":null)"), "invalid type: null"},
      {"no draft_related", R"({"id":"a","timestamp_ms":1,"trigger":"click","app":"x","screenshot_path":"s",)"
                           R"("thumb_path":"t","width":2,"height":3,"file_size":4})",
       "missing field `draft_related`"},
      {"neither id nor app", R"({"timestamp_ms":1,"trigger":"click","screenshot_path":"s","thumb_path":"t",)"
                             R"("width":2,"height":3,"file_size":4,"draft_related":true})",
       "missing field `id`"},
      {"id twice", minimal_line(R"(,"id":"a")"), "duplicate field `id`"},
      {"width -1", minimal_line(R"(,"extra":0)").replace(minimal_line().find("\"width\":2"), 9, "\"width\":-1"),
       "expected u32"},
      {"width 2^32", minimal_line().replace(minimal_line().find("\"width\":2"), 9, "\"width\":4294967296"),
       "expected u32"},
      {"fractional timestamp", minimal_line().replace(minimal_line().find("\"timestamp_ms\":1"), 16,
                                                      "\"timestamp_ms\":1.5"),
       "expected i64"},
      {"frame_hash 2^64", minimal_line(R"(,"frame_hash":18446744073709551616)"), "expected u64"},
      {"frame_hash 1.0", minimal_line(R"(,"frame_hash":1.0)"), "expected u64"},
      {"trigger as display name", minimal_line().replace(minimal_line().find("\"click\""), 7, "\"EnterSend\""),
       "unknown variant `EnterSend`"},
      {"trigger as a number", minimal_line().replace(minimal_line().find("\"click\""), 7, "3"), "line 1 column 38"},
      {"trigger object of two members",
       minimal_line().replace(minimal_line().find("\"click\""), 7, R"({"click":null,"idle":null})"), "line 1 column 50"},
      {"a second record after it", minimal_line() + minimal_line(), "trailing characters"},
      {"text after it", minimal_line() + " x", "trailing characters"},
      {"white space after it", minimal_line() + " \n", nullptr},
  };
  for (const auto& c : cases) {
    const auto event = json::read_text<TotalRecallEvent>(c.text);
    if (c.error_part == nullptr) {
      EXPECT_TRUE(event) << c.name << ": " << event.error();
    } else {
      ASSERT_FALSE(event) << c.name;
      EXPECT_NE(event.error().find(c.error_part), std::string::npos) << c.name << ": " << event.error();
    }
  }
}

TEST(TotalRecallEventRecord, ValueFormsOfTheTypedFields) {
  auto event = json::read_text<TotalRecallEvent>(
      minimal_line(R"(,"diff_score":3,"width":0)").replace(minimal_line().find("\"width\":2,"), 10, ""));
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(event->diff_score, 3.0);
  EXPECT_EQ(event->width, 0u);
  EXPECT_EQ(event->capture_role, "");
  EXPECT_FALSE(event->window);

  auto object_trigger = json::read_text<TotalRecallEvent>(
      minimal_line().replace(minimal_line().find("\"click\""), 7, R"({"enter_send":null})"));
  ASSERT_TRUE(object_trigger) << object_trigger.error();
  EXPECT_EQ(object_trigger->trigger, CaptureTrigger::enter_send);
}

TEST(TotalRecallEventRecord, ThePositionalFormNeedsAllSixteenValues) {
  const std::string sixteen =
      R"(["a",1,"enter_send","x",null,null,"s","t",2,3,4,0.5,42,"post_send",false,null])";
  auto event = json::read_text<TotalRecallEvent>(sixteen);
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(event->frame_hash, 42u);
  EXPECT_EQ(event->capture_role, "post_send");

  const std::string fifteen = sixteen.substr(0, sixteen.rfind(',')) + "]";
  auto short_event = json::read_text<TotalRecallEvent>(fifteen);
  ASSERT_FALSE(short_event);
  EXPECT_NE(short_event.error().find("struct TotalRecallEvent with 16 elements"), std::string::npos)
      << short_event.error();
}

TEST(TotalRecallSkipStatsRecord, PrettyFileAndItsReadingRules) {
  const TotalRecallSkipStats stats{"2024-05-01", {{CaptureTrigger::app_switch, "low_diff", 3}}};
  EXPECT_EQ(json::write_pretty(stats),
            "{\n  \"date\": \"2024-05-01\",\n  \"entries\": [\n    {\n      \"trigger\": \"app_switch\",\n"
            "      \"reason\": \"low_diff\",\n      \"count\": 3\n    }\n  ]\n}");
  EXPECT_TRUE(json::read_text<TotalRecallSkipStats>(R"({"date":"d","entries":[]})"));
  const auto negative =
      json::read_text<TotalRecallSkipStats>(R"({"date":"d","entries":[{"trigger":"idle","reason":"r","count":-1}]})");
  EXPECT_FALSE(negative);
  const auto short_entry = json::read_text<TotalRecallSkipStats>(R"({"date":"d","entries":[["idle","r"]]})");
  ASSERT_FALSE(short_entry);
  EXPECT_NE(short_entry.error().find("struct TotalRecallSkipStatEntry with 3 elements"), std::string::npos);
}

}  // namespace
}  // namespace orvane::total_recall
