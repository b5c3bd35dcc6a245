#pragma once
// The level filter, built from directives such as
//   "debug"                                   every target up to debug
//   "warn,orvane_desktop_lib::config=trace"   per-target levels, comma-separated
//   "orvane_desktop_lib::audio"               a target alone admits every level
// Level names ("error" ... "trace", "off") are case-insensitive; 0-5 stand for
// off, error, warn, info, debug, trace. The longest matching target prefix
// decides; a target that no directive matches is filtered out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.h"

namespace orvane::log {

class LevelFilter {
 public:
  // Admits error, warn and info on every target.
  static LevelFilter info();
  // The directives, or nothing when any of them does not parse.
  static std::optional<LevelFilter> parse(std::string_view directives);
  // The filter of the logging environment variable's value: `info()` when it
  // is unset, empty or does not parse.
  static LevelFilter from_env_value(const char* value);

  bool allows(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;              // empty: every target
    std::optional<Level> max_level;  // nothing: "off"
  };
  std::vector<Directive> directives_;  // longest target first
};

// The environment variable that holds the filter directives.
inline constexpr const char* kLogFilterEnv = "ORVANE_LOG";

}  // namespace orvane::log
