/*
 * Formats one fixed moment as log lines, plain and coloured, and checks the layout and the local
 * time.
 */
#include "log/line_format.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

namespace orvane::log {
namespace {

using namespace std::chrono;

// The 42 milliseconds show that the fraction is padded to three digits, ".042".
const core::TimePoint kTime =
    sys_days(year(2026) / December / 16) + hours(11) + minutes(5) + seconds(9) + milliseconds(42);

TEST(FormatLine, PlainLineHasTimestampLevelTargetMessage) {
  // Timestamps use the local zone, so it is pinned before exact texts are compared.
  test::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(format_line(kTime, Level::info, "orvane_desktop_lib::config", "[Config] Saved", false),
            "2026-12-16 11:05:09.042  INFO orvane_desktop_lib::config: [Config] Saved\n");
  EXPECT_EQ(format_line(kTime, Level::error, "orvane_desktop_lib", "x", false),
            "2026-12-16 11:05:09.042 ERROR orvane_desktop_lib: x\n");
}

TEST(FormatLine, ColourDimsTimeAndTargetAndColoursTheLevel) {
  test::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(format_line(kTime, Level::warn, "t", "m", true),
            "\x1b[2m2026-12-16 11:05:09.042\x1b[0m \x1b[33m WARN\x1b[0m \x1b[2mt:\x1b[0m m\n");
}

TEST(FormatLine, TimestampIsLocalTime) {
  // POSIX zones count westward, so "CST-8" is eight hours ahead of UTC and 11:05 becomes 19:05.
  test::ScopedTimeZone zone("CST-8");
  EXPECT_TRUE(format_line(kTime, Level::debug, "t", "m", false).starts_with("2026-12-16 19:05:09.042 DEBUG t: m"));
}

}  // namespace
}  // namespace orvane::log
