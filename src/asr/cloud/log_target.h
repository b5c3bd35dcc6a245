/*
 * Gives the log lines of cloud recognition one shared target.
 */
#pragma once
#include <string_view>

namespace orvane::asr::cloud {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::asr::cloud";

}  // namespace orvane::asr::cloud
