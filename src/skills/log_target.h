/*
 * Holds the log target that the skills sources pass with their log lines.
 */
#pragma once
#include <string_view>

namespace orvane::skills {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::skills";

}  // namespace orvane::skills
