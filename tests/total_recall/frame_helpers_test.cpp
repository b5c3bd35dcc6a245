// The frame capture's helpers: window keys and frame ids, black frames and
// screenshot tools, the two frame memories on a virtual clock, writing a
// picture, the statistics event, and the edge punctuation.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "core/atomic_file_faults.h"
#include "store_fixture.h"
#include "support/fake_event_delivery.h"
#include "total_recall/event_store.h"
#include "total_recall/observer/frame_helpers.h"
#include "total_recall/observer/recent_frames.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

input::FocusInfo focus_of(std::string app, std::optional<std::string> title, std::optional<std::uint32_t> window = {}) {
  input::FocusInfo focus;
  focus.app_name = std::move(app);
  focus.window_title = std::move(title);
  focus.window_id = window;
  return focus;
}

screenshot::RgbaImage image_of(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
}

TEST(TotalRecallFrameHelpers, ConversationKeysAndFrameIds) {
  EXPECT_EQ(conversation_key(focus_of("WeChat", "  ")), "WeChat:wechat-window");
  EXPECT_EQ(conversation_key(focus_of("WeChat", std::nullopt)), "WeChat:wechat-window");
  auto with_bundle = focus_of("WeChat", "Chat A");
  with_bundle.app_bundle_id = "B1";
  EXPECT_EQ(conversation_key(with_bundle), "B1:Chat A");
  with_bundle.app_bundle_id = "";
  EXPECT_EQ(conversation_key(with_bundle), ":Chat A");  // an empty bundle id still counts

  const std::string id = new_event_id(1700000000000);
  EXPECT_TRUE(std::regex_match(id, std::regex("tr_1700000000000_[0-9a-f]{8}"))) << id;
  EXPECT_NE(new_event_id(1700000000000), id);
}

TEST(TotalRecallFrameHelpers, MostlyBlackIsStrictlyAboveNinetyFivePercentOfTheSamples) {
  // 100 x 10 samples every third column of every row: 34 x 10.
  const auto wide = is_mostly_black(image_of(100, 10));
  EXPECT_EQ(wide.samples, 340u);
  EXPECT_FALSE(wide.mostly_black);

  // 10 x 10 samples every pixel; darken the first n of them.
  auto darkened = [](int dark) {
    auto image = image_of(10, 10);
    for (int i = 0; i < dark; ++i) {
      image.pixels[i * 4] = 4;
      image.pixels[i * 4 + 1] = 4;
      image.pixels[i * 4 + 2] = 5;
    }
    return is_mostly_black(image);
  };
  EXPECT_TRUE(darkened(96).mostly_black);
  EXPECT_FALSE(darkened(95).mostly_black);
  EXPECT_EQ(is_mostly_black(image_of(1, 1)).samples, 1u);
  EXPECT_EQ(is_mostly_black(image_of(1920, 1080)).samples, 32u * 33u);  // rows 0, 33, ... 1056
}

TEST(TotalRecallFrameHelpers, ScreenshotToolsOverAWeChatWindow) {
  auto wechat = focus_of("", std::nullopt);
  wechat.app_executable = "C:\\Program Files\\Tencent\\WeChat\\WeChat.exe";
  struct Case {
    const char* name;
    const char* app_name;
    std::optional<std::string> window_class;
    std::optional<std::string> title;
    std::uint32_t width, height;
    bool wechat;
    bool tool;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"capture class, any size", "WeChat", "ScreenCaptureWnd", "x", 10, 10, true, true},
           {"ordinary class", "WeChat", "WeChatMainWndForPC", "WeChat", 1920, 1080, true, false},
           {"own name, full frame", "WeChat", "", "WeChat", 1600, 900, true, true},
           {"own name, small frame", "WeChat", std::nullopt, " wechat ", 1599, 900, true, false},
           {"executable's name", "Weixin", std::nullopt, "wechat", 1920, 1080, true, true},
           {"other title", "WeChat", std::nullopt, "Chat A", 1920, 1080, true, false},
           {"not WeChat (WeCom)", "WeChat", "ScreenCaptureWnd", "WeChat", 1920, 1080, false, false},
       }) {
    auto focus = wechat;
    focus.window_class = c.window_class;
    focus.window_title = c.title;
    focus.app_name = c.app_name;
    EXPECT_EQ(looks_like_screenshot_tool_window(focus, image_of(c.width, c.height), c.wechat), c.tool) << c.name;
  }
}

TEST(TotalRecallFrameHelpers, RecentCapturesRecogniseARepeatedAnchorFrame) {
  const FrameInstant t0{};
  const auto focus = focus_of("WeChat", "Chat A", 7);
  const std::string key = conversation_key(focus);
  RecentCaptureMemory memory;
  record_recent_capture(memory, CaptureTrigger::app_switch, key, focus, t0);

  EXPECT_TRUE(is_recent_duplicate_capture(memory, CaptureTrigger::window_focus, key, focus, 0.004, t0 + 10s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::window_focus, key, focus, 0.006, t0 + 10s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::click, key, focus, 0.0, t0 + 10s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::window_focus, key, focus_of("WeChat", "Chat A", 8),
                                           0.0, t0 + 10s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::window_focus, key, focus_of("Lark", "Chat A", 7),
                                           0.0, t0 + 10s));
  EXPECT_TRUE(is_recent_duplicate_capture(memory, CaptureTrigger::manual, key, focus, 0.0, t0 + 15s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::manual, key, focus, 0.0, t0 + 15001ms));
  EXPECT_TRUE(memory.empty());  // purged

  // Without window ids the titles decide; no title matches no title.
  const auto untitled = focus_of("WeChat", std::nullopt);
  record_recent_capture(memory, CaptureTrigger::window_focus, "u", untitled, t0);
  EXPECT_TRUE(is_recent_duplicate_capture(memory, CaptureTrigger::app_switch, "u", untitled, 0.0, t0 + 1s));
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::app_switch, "u", focus_of("WeChat", "A"), 0.0,
                                           t0 + 1s));
  record_recent_capture(memory, CaptureTrigger::window_focus, "t", focus_of(" WECHAT ", " Chat A "), t0);
  EXPECT_TRUE(is_recent_duplicate_capture(memory, CaptureTrigger::app_switch, "t", focus_of("wechat", "chat a"), 0.0,
                                          t0 + 1s));

  // A frame after an interaction is not a repeat of it.
  record_recent_capture(memory, CaptureTrigger::typing_pause, key, focus, t0);
  EXPECT_FALSE(is_recent_duplicate_capture(memory, CaptureTrigger::app_switch, key, focus, 0.0, t0 + 1s));
}

TEST(TotalRecallFrameHelpers, PasteFramesLiveThreeSeconds) {
  const FrameInstant t0{};
  PasteFrameMemory memory;
  note_paste_frame(memory, CaptureTrigger::voice_input_paste, "k", 42, t0);
  EXPECT_TRUE(is_recent_paste_frame(memory, "k", 42, t0 + 2500ms));
  EXPECT_TRUE(is_recent_paste_frame(memory, "k", 42, t0 + 3s));
  EXPECT_FALSE(is_recent_paste_frame(memory, "k", 42, t0 + 3500ms));
  EXPECT_FALSE(is_recent_paste_frame(memory, "k", 43, t0 + 2500ms));
  note_paste_frame(memory, CaptureTrigger::click, "c", 1, t0 + 1s);
  EXPECT_FALSE(memory.contains("c"));  // only voice pastes are kept
  note_paste_frame(memory, CaptureTrigger::click, "c", 1, t0 + 4s);
  EXPECT_TRUE(memory.empty());  // the old paste was purged
}

TEST(TotalRecallFrameHelpers, PicturesAreWrittenWholeWithTheirFolders) {
  orvane::test::TempDir dir;
  const fs::path picture = dir / "assets" / "2024-05-01" / "a.jpg";
  EXPECT_EQ(write_file_creating_dirs(picture, "first"), std::nullopt);
  EXPECT_EQ(orvane::test::read_file(picture), "first");
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    EXPECT_TRUE(write_file_creating_dirs(picture, "second"));
  }
  EXPECT_EQ(orvane::test::read_file(picture), "first");
  fixture::write_text_file(dir / "blocker", "");
  EXPECT_TRUE(write_file_creating_dirs(dir / "blocker" / "a.jpg", "x"));
}

TEST(TotalRecallFrameHelpers, TheUpdateEventCarriesTheStatistics) {
  orvane::test::TempDir config;
  ASSERT_TRUE(append_total_recall_event(config.path(), fixture::make_event("a", 1714521600000, 12)));
  auto delivery = std::make_shared<orvane::test::FakeEventDelivery>(std::vector<std::string>{"main"});
  core::EventBus bus(delivery);
  emit_total_recall_updated(bus, config.path());
  EXPECT_EQ(delivery->delivered(),
            (std::vector<orvane::test::DeliveredEvent>{
                {"main", "total-recall-updated",
                 R"({"total_events":1,"today_events":0,"total_bytes":12,"learning_input_tokens":0,)"
                 R"("learning_output_tokens":0,"learning_total_tokens":0})"}}));
  delivery->fail_next("gone");
  emit_total_recall_updated(bus, config.path());  // ignored
}

TEST(TotalRecallFrameHelpers, EdgePunctuationIsTrimmed) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  for (const auto& c : std::initializer_list<Case>{{"【会议纪要】：", "会议纪要"},
                                                   {"a,b", "a,b"},
                                                   {"（）", ""},
                                                   {"《标题》", "标题"},
                                                   {"`\"'x'\"`", "x"},
                                                   {"", ""}}) {
    EXPECT_EQ(trim_edge_punctuation(c.text), c.trimmed) << c.text;
  }
}

}  // namespace
}  // namespace orvane::total_recall
