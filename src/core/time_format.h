#pragma once
// Text forms of points in time.
#include <chrono>
#include <string>

namespace orvane::core {

using TimePoint = std::chrono::system_clock::time_point;

// Digits of the fraction of a second in RFC 3339 text. `auto_digits` writes
// none, 3, 6 or 9 digits: the fewest that show the value exactly.
enum class SecondsFormat { seconds, millis, micros, nanos, auto_digits };

// RFC 3339 in UTC: "2026-12-16T11:05:09.042Z" (use_z) or "...+00:00".
std::string format_rfc3339(TimePoint time, SecondsFormat seconds = SecondsFormat::auto_digits, bool use_z = false);

// The log time stamp in the system's local time zone:
// "%Y-%m-%d %H:%M:%S%.3f", e.g. "2026-12-16 11:05:09.042".
std::string format_local_timestamp(TimePoint time);

// The hour "YYYY-MM-DD HH:00" in the system's local time zone.
std::string format_local_hour(TimePoint time);

// The calendar date "YYYY-MM-DD" in the system's local time zone.
std::string format_local_date(TimePoint time);

// The UTC calendar date "YYYY-MM-DD".
std::string format_utc_date(TimePoint time);

}  // namespace orvane::core
