#pragma once
// One log line: local time stamp, level (right-aligned to five columns),
// target, message, ending in a line break:
//   2026-12-16 11:05:09.042  INFO orvane_desktop_lib::config: [Config] Saved
// With colour, the time stamp and target are dimmed and the level coloured.
#include <string>
#include <string_view>

#include "core/time_format.h"
#include "log/log.h"

namespace orvane::log {

std::string_view level_label(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

std::string format_line(core::TimePoint time, Level level, std::string_view target, std::string_view message,
                        bool colour);

}  // namespace orvane::log
