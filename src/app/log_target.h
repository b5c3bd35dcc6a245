#pragma once
#include <string_view>

namespace orvane::app {

// The logging target of the start-up and shell code.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib";

}  // namespace orvane::app
