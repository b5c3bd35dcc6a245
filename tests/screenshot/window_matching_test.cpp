// Which window a screenshot takes, on a scripted window list: strict
// matching for Total Recall, lenient matching with the full-screen fallback
// for the agent, and the monitor under the cursor.
#include <gmock/gmock.h>

#include "fake_capture_facility.h"
#include "log/log.h"
#include "screenshot/window_matching.h"

namespace orvane::screenshot {
namespace {

using testing::FakeCaptureFacility;
using testing::solid;

CaptureWindow window(std::uint32_t id, std::string title, std::uint32_t pid, std::uint32_t width = 800,
                     std::uint32_t height = 600, std::string app = "editor") {
  return {.id = id, .title = std::move(title), .app_name = std::move(app), .pid = pid, .width = width,
          .height = height, .minimised = false, .foreground = false};
}

CaptureWindow foreground(CaptureWindow window) {
  window.foreground = true;
  return window;
}

input::FocusInfo focus(std::string app, std::optional<std::string> title, std::optional<std::uint32_t> pid,
                       std::optional<std::uint32_t> id = std::nullopt) {
  input::FocusInfo info;
  info.app_name = std::move(app);
  info.app_pid = pid;
  info.window_id = id;
  info.window_title = std::move(title);
  return info;
}

struct MatchCase {
  const char* name;
  std::vector<CaptureWindow> windows;
  input::FocusInfo focus;
  bool strict;
  std::string captured;  // "window <id>", "monitor <id>", or the failure text
};

class WindowMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WindowMatch, TakesTheWindowItsRulesChoose) {
  const MatchCase& c = GetParam();
  FakeCaptureFacility facility;
  facility.window_list = c.windows;
  auto image = match_capture_window(facility, c.focus, c.strict);
  if (c.captured.starts_with("window ") || c.captured.starts_with("monitor ")) {
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(facility.captured(), std::vector<std::string>{c.captured});
  } else {
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), c.captured);
    EXPECT_TRUE(facility.captured().empty()) << "a strict failure takes no pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowMatch,
    ::testing::Values(
        MatchCase{"LenientIdBeatsPidAndTitle",
                  {window(1, "Report", 42), window(2, "Other", 7)},
                  focus("editor", "Report", 42, 2), false, "window 2"},
        MatchCase{"StrictUnusableIdFailsInsteadOfTheProcess",
                  {window(1, "Report", 42), window(2, "Tiny", 42, 80, 500)},
                  focus("editor", "Report", 42, 2), true,
                  "Strict matching window is not usable for app 'editor' (window: 'Report', window_id: 2)"},
        MatchCase{"StrictUnknownId",
                  {window(1, "Report", 42)},
                  focus("editor", "Report", 42, 9), true,
                  "Strict matching window id not found for app 'editor' (window: 'Report', window_id: 9)"},
        MatchCase{"StrictEmptyTitleTakesTheProcesssForegroundWindow",
                  {window(1, "A", 42, 1000, 1000), foreground(window(2, "B", 42, 200, 200)), window(3, "C", 7)},
                  focus("editor", std::nullopt, 42), true, "window 2"},
        MatchCase{"SameTitleTheForegroundOneWins",
                  {window(1, "Doc", 42, 1000, 1000), foreground(window(2, "Doc", 42, 200, 200))},
                  focus("editor", "Doc", 42), true, "window 2"},
        MatchCase{"SameTitleNeitherForegroundTheLargerWins",
                  {window(1, "Doc", 42, 1000, 1000), window(2, "Doc", 42, 200, 200)},
                  focus("editor", "Doc", 42), true, "window 1"},
        MatchCase{"SameTitleEqualSizeTheLaterWins",
                  {window(1, "Doc", 42), window(2, "Doc", 42)},
                  focus("editor", "Doc", 42), true, "window 2"},
        MatchCase{"TitleMatchWithinThePidIgnoresCase",
                  {window(1, "Main", 42, 2000, 2000), window(2, "My REPORT - Editor", 42)},
                  focus("editor", " report ", 42), true, "window 2"},
        MatchCase{"StrictNeverAnotherProcess",
                  {window(1, "Report", 7)},
                  focus("editor", "Report", 42), true,
                  "No strict matching window found for app 'editor' (window: 'Report', pid: Some(42), window_id: None)"},
        MatchCase{"NoUsableWindow",
                  {window(1, "Report", 42, 80, 500)},
                  focus("editor", "Report", 42), true,
                  "No usable capture windows found for app 'editor' (window: 'Report')"},
        MatchCase{"EightyOneSquareIsUsable", {window(1, "Report", 42, 81, 81)}, focus("editor", "Report", 42), true,
                  "window 1"},
        MatchCase{"Strategy4FuzzyTitleFirstInTheList",
                  {window(1, "Rep", 7, 800, 600, "x"), window(2, "Report - Editor", 8, 800, 600, "y")},
                  focus("nothing", "Report", std::nullopt), false, "window 1"},
        MatchCase{"Strategy4AnUntitledWindowIsContained",
                  {window(1, "", 7, 800, 600, "x"), window(2, "Report - Editor", 8, 800, 600, "y")},
                  focus("nothing", "Report", std::nullopt), false, "window 1"},
        MatchCase{"Strategy6AppNameInATitleLargestWins",
                  {window(1, "notes - Writer", 7, 300, 300, "x"), window(2, "Writer main", 8, 900, 900, "y")},
                  focus("writer", std::nullopt, std::nullopt), false, "window 2"},
        MatchCase{"LenientNothingMatchesFallsBackToTheScreen",
                  {window(1, "Other", 7, 800, 600, "x")},
                  focus("writer", "Report", 42), false, "monitor 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowMatchFailures, AMatchedWindowWhoseCaptureFailsReturnsTheErrorWithoutAFallback) {
  FakeCaptureFacility facility;
  facility.window_list = {window(1, "Report", 42)};
  facility.window_pictures.emplace(1, fail("the window is gone"));
  auto image = match_capture_window(facility, focus("editor", "Report", 42), false);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error(), "Failed to capture window: the window is gone");
  EXPECT_EQ(facility.captured(), std::vector<std::string>{"window 1"});
}

TEST(WindowMatchFailures, AListThatCannotBeReadFailsInBothModes) {
  FakeCaptureFacility facility;
  facility.listing_failure = "no display";
  for (bool strict : {true, false}) {
    auto image = match_capture_window(facility, focus("editor", "Report", 42), strict);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "Failed to enumerate windows: no display");
  }
}

TEST(WindowMatchFailures, Strategy6WarnsOfAnUnusuallySmallWindow) {
  FakeCaptureFacility facility;
  facility.window_list = {window(1, "writer", 7, 90, 400, "x")};
  log::Capture capture;
  ASSERT_TRUE(match_capture_window(facility, focus("writer", std::nullopt, std::nullopt), false));
  EXPECT_THAT(capture.messages(), ::testing::Contains("Matched window size is unusually small (possibly not the target window)"));
}

TEST(MonitorUnderCursor, TheCursorsMonitorElseTheFirstListed) {
  FakeCaptureFacility facility;
  facility.monitor_list = {{1, 0, 0, 1000, 800}, {2, 1000, 0, 800, 600}};
  facility.cursor = ScreenPoint{1200, 100};
  ASSERT_TRUE(capture_monitor_under_cursor(facility));
  facility.cursor = ScreenPoint{5000, 5000};
  ASSERT_TRUE(capture_monitor_under_cursor(facility));
  facility.cursor = fail("no pointer");
  ASSERT_TRUE(capture_monitor_under_cursor(facility));
  EXPECT_EQ(facility.captured(), (std::vector<std::string>{"monitor 2", "monitor 1", "monitor 1"}));
  facility.monitor_list.clear();
  EXPECT_EQ(capture_monitor_under_cursor(facility), fail("No monitors found"));
}

}  // namespace
}  // namespace orvane::screenshot
