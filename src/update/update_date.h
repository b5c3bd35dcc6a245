#pragma once
// The publication date-time of a release: RFC 3339 text with its own UTC
// offset, kept as written (a "+08:00" stays "+08:00"). Pure; any thread.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::update {

struct UpdateDate {
  // The wall-clock time at `offset_minutes` east of UTC, as if it were UTC.
  std::chrono::sys_time<std::chrono::nanoseconds> local;
  int offset_minutes = 0;
};

// "2024-05-01T08:00:00+08:00", "2024-05-01T00:00:00.5Z" ("t" and "z" too).
Result<UpdateDate> parse_update_date(std::string_view text);

// The RFC 3339 text: seconds always, the fraction with trailing zeros
// removed and only when there is one, "Z" for a zero offset. None (logged)
// when RFC 3339 cannot express it.
std::optional<std::string> format_update_date(const std::optional<UpdateDate>& date);

}  // namespace orvane::update
