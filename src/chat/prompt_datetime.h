#pragma once
// The local moment as the chat's prompt and time tools write it: the local
// zone has no name of its own here, so its text is the UTC offset, +HH:MM
// (seconds appended only when the offset has seconds). Any thread.
#include <chrono>
#include <ctime>
#include <string>

#include "core/clock.h"

namespace orvane::chat {

struct PromptDateTime {
  std::chrono::system_clock::time_point instant{};
  std::tm local{};       // the instant in the system's zone, with that moment's offset
  std::tm utc{};
  std::string zone_text;  // the offset, e.g. "+08:00" or "-03:30"
};

// `instant` in the system's current zone rules (a winter moment keeps its winter offset).
PromptDateTime prompt_datetime_at(std::chrono::system_clock::time_point instant);
// The clock's current moment.
PromptDateTime format_prompt_datetime(const core::Clock& clock);

// strftime of `time` with `format` (no "%z"/"%Z": their text is `zone_text`).
std::string format_tm(const std::tm& time, const char* format);

// RFC 3339 with whole seconds: "2025-03-04T09:05:07+08:00" and "2025-03-04T01:05:07Z".
std::string local_rfc3339(const PromptDateTime& time);
std::string utc_rfc3339(const PromptDateTime& time);
// "%Y-%m-%d %H:%M:%S %:z", the one-line summary of the time tools.
std::string summary_time(const PromptDateTime& time);

}  // namespace orvane::chat
