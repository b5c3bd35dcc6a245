/*
 * Builds a LevelFilter from each environment value in a table and asks it about several levels and
 * targets. A directive sets the least severe level that passes for the targets it matches, and the
 * longest match decides.
 */
#include "log/level_filter.h"

#include <gtest/gtest.h>

namespace orvane::log {
namespace {

constexpr const char* kConfig = "orvane_desktop_lib::config";
// One segment longer than the targets named in the table, so that directives have to match it by
// prefix.
constexpr const char* kAudio = "orvane_desktop_lib::audio::capture";

struct Expectation {
  Level level;
  const char* target;
  bool allowed;
};

struct Case {
  const char* env;  // null: unset
  std::vector<Expectation> expectations;
};

TEST(LevelFilter, DirectivesDecideByTheLongestMatchingTarget) {
  // Unset, empty and unreadable values all fall back to info. With
  // "warn,orvane_desktop_lib::config=trace" the config target passes trace, while audio has only
  // the bare "warn" and refuses info. A target without a level passes everything down to trace.
  const std::vector<Case> cases = {
      {nullptr, {{Level::info, kConfig, true}, {Level::warn, kConfig, true}, {Level::debug, kConfig, false}}},
      {"", {{Level::info, kConfig, true}, {Level::debug, kConfig, false}}},
      {"not a level!", {{Level::info, kConfig, true}, {Level::debug, kConfig, false}}},
      {"debug,foo=loud", {{Level::info, kConfig, true}, {Level::debug, kConfig, false}}},  // one bad part spoils all
      {"=debug", {{Level::debug, kConfig, false}}},
      {"debug", {{Level::debug, kConfig, true}, {Level::trace, kConfig, false}}},
      {"TRACE", {{Level::trace, kAudio, true}}},
      {"4", {{Level::debug, kAudio, true}, {Level::trace, kAudio, false}}},
      {"off", {{Level::error, kConfig, false}}},
      {"warn,orvane_desktop_lib::config=trace",
       {{Level::trace, kConfig, true}, {Level::info, kAudio, false}, {Level::warn, kAudio, true}}},
      {"orvane_desktop_lib=debug, orvane_desktop_lib::audio=error",
       {{Level::debug, kConfig, true},
        {Level::warn, kAudio, false},
        {Level::error, kAudio, true},
        {Level::error, "hyper::client", false}}},  // no directive for other targets: filtered out
      {"orvane_desktop_lib::audio", {{Level::trace, kAudio, true}, {Level::error, kConfig, false}}},
      {"info,,", {{Level::info, kConfig, true}, {Level::debug, kConfig, false}}},
      {"error,debug", {{Level::debug, kConfig, true}}},  // the later of equal targets wins
  };
  for (const Case& c : cases) {
    const LevelFilter filter = LevelFilter::from_env_value(c.env);
    for (const Expectation& e : c.expectations) {
      // A null env is shown as <unset>, because a null char pointer must not be streamed.
      EXPECT_EQ(filter.allows(e.level, e.target), e.allowed)
          << "env=" << (c.env ? c.env : "<unset>") << " level=" << static_cast<int>(e.level) << " target=" << e.target;
    }
  }
}

}  // namespace
}  // namespace orvane::log
