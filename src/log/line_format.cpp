/*
 * Renders one log record as a text line, plain or with ANSI colours, from a table indexed by
 * level.
 */
#include "log/line_format.h"

#include <fmt/format.h>

#include <array>

namespace orvane::log {

namespace {

struct LevelStyle {
  std::string_view label;
  std::string_view colour;  // ANSI SGR sequence
};

// The enum value is the index, so the rows must keep the order of Level, and a new level needs a
// row here.
constexpr std::array<LevelStyle, 5> kLevelStyles{{
    {"ERROR", "\x1b[31m"},
    {"WARN", "\x1b[33m"},
    {"INFO", "\x1b[32m"},
    {"DEBUG", "\x1b[34m"},
    {"TRACE", "\x1b[35m"},
}};

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

const LevelStyle& style_of(Level level) { return kLevelStyles[static_cast<std::size_t>(level)]; }

}  // namespace

std::string_view level_label(Level level) { return style_of(level).label; }

std::string format_line(core::TimePoint time, Level level, std::string_view target, std::string_view message,
                        bool colour) {
  const std::string timestamp = core::format_local_timestamp(time);
  const LevelStyle& style = style_of(level);
  if (!colour) return fmt::format("{} {:>5} {}: {}\n", timestamp, style.label, target, message);
  // The escape codes sit outside the padded field and do not count towards its width: "INFO" still
  // becomes " INFO" between them.
  return fmt::format("{dim}{}{reset} {}{:>5}{reset} {dim}{}:{reset} {}\n", timestamp, style.colour, style.label, target,
                     message, fmt::arg("dim", kDim), fmt::arg("reset", kReset));
}

}  // namespace orvane::log
