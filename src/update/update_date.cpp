/*
 * Converts between RFC 3339 text and a wall-clock time paired with its UTC offset. Parsing reads
 * fixed columns up to the seconds, then an optional fraction, then an offset that must end the
 * text; formatting writes the same shape back. Neither direction applies the offset to the time,
 * so the hour stays as it was written.
 */
#include "update/update_date.h"

#include <fmt/format.h>

#include <cstdlib>

#include "log/log.h"
#include "update/log_target.h"

namespace orvane::update {

namespace update_date {

using namespace std::chrono;

// `count` digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // Checked before any character is read, so callers may ask for columns past the end: short text
  // gives -1 just as a non-digit does.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is(std::string_view text, std::size_t at, std::string_view choices) {
  return at < text.size() && choices.find(text[at]) != std::string_view::npos;
}

}  // namespace update_date

Result<UpdateDate> parse_update_date(std::string_view text) {
  using namespace update_date;
  // All columns are read before any is judged, which works because digits() tolerates short text.
  // In "2024-05-01T08:00:00" the hour starts at 11 and the seconds at 17, so the rest begins at
  // 19.
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  if (year < 0 || !is(text, 4, "-") || month < 0 || !is(text, 7, "-") || day < 0 || !is(text, 10, "Tt") || hour < 0 ||
      !is(text, 13, ":") || minute < 0 || !is(text, 16, ":") || second < 0) {
    return fail("not an RFC 3339 date-time");
  }
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // Two digits alone let 2024-13-01 and 2023-02-29 come this far; ok() checks the month and the
  // month's length, leap years included.
  if (!date.ok()) return fail("the date is out of range");
  if (hour > 23 || minute > 59 || second > 59) return fail("the time is out of range");
  std::size_t at = 19;
  nanoseconds fraction{0};
  if (is(text, at, ".")) {
    ++at;
    const std::size_t start = at;
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      // Digits after the ninth are passed over without being counted in, which cuts to whole
      // nanoseconds and keeps the value from overflowing.
      if (at - start < 9) value = value * 10 + (text[at] - '0');
    }
    const std::size_t count = at - start;
    if (count == 0) return fail("a fraction of a second needs digits");
    // Scales to nanoseconds: ".5" gives 5 from one digit, and eight multiplications make it
    // 500,000,000.
    for (std::size_t i = count; i < 9; ++i) value *= 10;
    fraction = nanoseconds(value);
  }
  int offset = 0;
  if (is(text, at, "Zz")) {
    ++at;
  } else if (is(text, at, "+-")) {
    const int sign = text[at] == '-' ? -1 : 1;
    // The sign is at `at`, so the hours follow at 1, the colon at 3 and the minutes at 4. "-05:30"
    // becomes -330.
    const int offset_hours = digits(text, at + 1, 2);
    const int offset_minutes = digits(text, at + 4, 2);
    if (offset_hours < 0 || !is(text, at + 3, ":") || offset_minutes < 0 || offset_hours > 23 || offset_minutes > 59) {
      return fail("invalid UTC offset");
    }
    offset = sign * (offset_hours * 60 + offset_minutes);
    at += 6;
  } else {
    return fail("missing UTC offset");
  }
  if (at != text.size()) return fail("trailing characters");
  // The offset is stored, not subtracted: 08:00 at +08:00 stays 08:00 with 480 beside it. Code
  // that needs the instant must subtract it.
  const auto local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + fraction;
  return UpdateDate{local, offset};
}

std::optional<std::string> format_update_date(const std::optional<UpdateDate>& date) {
  using namespace std::chrono;
  if (!date) return std::nullopt;
  // Rounds down, so a time before 1970 still falls on its own day with a time of day that is not
  // negative.
  const auto day = floor<days>(date->local);
  const year_month_day ymd(day);
  const hh_mm_ss time(date->local - day);
  if (static_cast<int>(ymd.year()) < 0 || static_cast<int>(ymd.year()) > 9999 || std::abs(date->offset_minutes) > 23 * 60 + 59) {
    log::warn(kLogTarget, "[Updater] Failed to format update date: the date-time cannot be written in RFC 3339");
    return std::nullopt;
  }
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                 static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                 time.hours().count(), time.minutes().count(), time.seconds().count());
  if (const auto nanos = time.subseconds().count(); nanos != 0) {
    // Padding to nine digits keeps leading zeros: 5,000,000 ns becomes "005000000", then "005".
    // The loop below ends because the value is not zero.
    std::string fraction = fmt::format("{:09}", nanos);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  if (date->offset_minutes == 0) {
    text += "Z";
  } else {
    // The sign is split off before dividing, so -330 gives 5 and 30 and prints as "-05:30".
    const int offset = std::abs(date->offset_minutes);
    text += fmt::format("{}{:02}:{:02}", date->offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  }
  return text;
}

}  // namespace orvane::update
