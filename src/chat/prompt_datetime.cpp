/*
 * Turns one instant into local and UTC calendar fields plus an offset text, then formats those for
 * prompts and tools. Both calendars come from the same whole second, so the texts made from one
 * PromptDateTime agree with each other.
 */
#include "chat/prompt_datetime.h"

#include <fmt/format.h>

namespace orvane::chat {

namespace prompt_datetime {

std::string offset_text(long offset_seconds) {
  // The sign is split off first, so the divisions work on a positive number: -12600 gives 3 hours
  // and 1800 / 60 = 30 minutes, hence "-03:30".
  const long magnitude = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  std::string text =
      fmt::format("{}{:02}:{:02}", offset_seconds < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
  if (magnitude % 60 != 0) text += fmt::format(":{:02}", magnitude % 60);
  return text;
}

// Whole seconds, rounded down also before 1970.
std::time_t floor_seconds(std::chrono::system_clock::time_point instant) {
  // Half a second before the epoch becomes -1; a plain duration_cast would give 0, a second too
  // late.
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count());
}

}  // namespace prompt_datetime

PromptDateTime prompt_datetime_at(std::chrono::system_clock::time_point instant) {
  PromptDateTime time;
  time.instant = instant;
  const std::time_t seconds = prompt_datetime::floor_seconds(instant);
  ::localtime_r(&seconds, &time.local);
  ::gmtime_r(&seconds, &time.utc);
  time.zone_text = prompt_datetime::offset_text(time.local.tm_gmtoff);
  return time;
}

PromptDateTime format_prompt_datetime(const core::Clock& clock) { return prompt_datetime_at(clock.now_utc()); }

std::string format_tm(const std::tm& time, const char* format) {
  char buffer[128];
  // strftime returns 0 when the text and its terminator do not fit in the buffer, and the result
  // is then an empty string.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &time);
  return std::string(buffer, n);
}

std::string local_rfc3339(const PromptDateTime& time) {
  return format_tm(time.local, "%Y-%m-%dT%H:%M:%S") + time.zone_text;
}

std::string utc_rfc3339(const PromptDateTime& time) { return format_tm(time.utc, "%Y-%m-%dT%H:%M:%SZ"); }

std::string summary_time(const PromptDateTime& time) {
  return format_tm(time.local, "%Y-%m-%d %H:%M:%S ") + time.zone_text;
}

}  // namespace orvane::chat
