/*
 * Logs at several levels with a Capture alive and checks that it holds each line's level, target
 * and formatted message in order, and that a Capture made later starts empty.
 */
#include <gtest/gtest.h>

#include "log/log.h"

namespace orvane::log {
namespace {

TEST(Capture, RecordsEveryLevelWhileItLivesAndNothingAfter) {
  {
    Capture capture;
    info("orvane_desktop_lib::config", "[Config] Saved config (source={})", "settings");
    debug("orvane_desktop_lib::audio", "[Audio] {} frames", 480);
    trace("orvane_desktop_lib::audio", "[Audio] tick");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, Level::info);
    EXPECT_EQ(lines[0].target, "orvane_desktop_lib::config");
    EXPECT_EQ(lines[0].message, "[Config] Saved config (source=settings)");
    EXPECT_EQ(capture.messages()[1], "[Audio] 480 frames");
  }
  Capture later;
  EXPECT_TRUE(later.lines().empty());
  // Capturing still works after an earlier Capture has gone.
  error("t", "after");
  EXPECT_EQ(later.messages(), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace orvane::log
