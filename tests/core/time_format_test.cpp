/*
 * Pins the text that the time formatters produce for one fixed instant with varying fractions, for
 * an instant before 1970 and for both sides of a UTC midnight. Local output is checked under a
 * scoped time zone, so the result does not depend on the zone of the machine running the tests.
 */
#include "core/time_format.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

namespace orvane::core {
namespace {

using namespace std::chrono;

// 2026-12-16 11:05:09 UTC plus a fraction.
TimePoint at(nanoseconds fraction) {
  return sys_days(year(2026) / December / 16) + hours(11) + minutes(5) + seconds(9) + fraction;
}

TEST(FormatRfc3339, SecondsFormatsAndZone) {
  struct Case {
    nanoseconds fraction;
    SecondsFormat format;
    bool use_z;
    std::string expected;
  };
  // The auto_digits rows show the widths in use: no fraction for zero, then three, six or nine
  // digits, whichever is the shortest that loses nothing. So 42,100 µs prints as .042100, not
  // .0421.
  const std::vector<Case> cases = {
      {milliseconds(42), SecondsFormat::millis, true, "2026-12-16T11:05:09.042Z"},
      {milliseconds(42), SecondsFormat::seconds, false, "2026-12-16T11:05:09+00:00"},
      {nanoseconds(42'123'456), SecondsFormat::micros, true, "2026-12-16T11:05:09.042123Z"},
      {nanoseconds(42'123'456), SecondsFormat::nanos, true, "2026-12-16T11:05:09.042123456Z"},
      {nanoseconds(0), SecondsFormat::auto_digits, false, "2026-12-16T11:05:09+00:00"},
      {milliseconds(42), SecondsFormat::auto_digits, false, "2026-12-16T11:05:09.042+00:00"},
      {microseconds(42'100), SecondsFormat::auto_digits, false, "2026-12-16T11:05:09.042100+00:00"},
      {nanoseconds(1), SecondsFormat::auto_digits, false, "2026-12-16T11:05:09.000000001+00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_rfc3339(at(c.fraction), c.format, c.use_z), c.expected);
}

TEST(FormatRfc3339, TimesBeforeTheEpochRoundDown) {
  // One millisecond before the epoch belongs to the previous second, so the fraction is .999 of
  // 23:59:59. Truncating toward zero would give 00:00:00 instead.
  EXPECT_EQ(format_rfc3339(TimePoint(-milliseconds(1)), SecondsFormat::millis, true), "1969-12-31T23:59:59.999Z");
}

TEST(FormatUtcDate, IsTheUtcCalendarDate) {
  EXPECT_EQ(format_utc_date(at(nanoseconds(0))), "2026-12-16");
  EXPECT_EQ(format_utc_date(sys_days(year(2026) / December / 17) - nanoseconds(1)), "2026-12-16");
  EXPECT_EQ(format_utc_date(sys_days(year(2026) / December / 17)), "2026-12-17");
}

TEST(FormatLocalTimestamp, UsesTheLocalZoneWithMilliseconds) {
  {
    test::ScopedTimeZone zone("UTC0");
    EXPECT_EQ(format_local_timestamp(at(milliseconds(42))), "2026-12-16 11:05:09.042");
    // Digits past the millisecond are cut, not rounded, or this would carry into 11:05:10.000.
    EXPECT_EQ(format_local_timestamp(at(nanoseconds(999'999'999))), "2026-12-16 11:05:09.999");
  }
  {
    test::ScopedTimeZone zone("CST-8");  // UTC+8, as in China
    // 11:05 plus 13 hours is 00:05 UTC on the 17th, and eight more hours give 08:05. POSIX zone
    // strings count west as positive, so the minus sign means east.
    EXPECT_EQ(format_local_timestamp(at(milliseconds(42)) + hours(13)), "2026-12-17 08:05:09.042");
  }
}

}  // namespace
}  // namespace orvane::core
