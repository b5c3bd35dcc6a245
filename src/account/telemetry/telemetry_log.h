#pragma once
#include <string_view>

namespace orvane::account {
// The log target of the anonymous identity and the analytics events.
inline constexpr std::string_view kTelemetryLogTarget = "orvane_desktop_lib::analytics";
}  // namespace orvane::account
