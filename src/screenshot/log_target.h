#pragma once
#include <string_view>

namespace orvane::screenshot {

// The screenshot module's log target.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::screenshot";

}  // namespace orvane::screenshot
