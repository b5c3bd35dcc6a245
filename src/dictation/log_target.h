#pragma once
#include <string_view>

namespace orvane::dictation {

// The log target of the recognition tasks, the result handler and the retry.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib";

}  // namespace orvane::dictation
