#pragma once
#include <string_view>

namespace orvane::agent {
// The log target of the agent subsystem.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::agent";
}  // namespace orvane::agent
