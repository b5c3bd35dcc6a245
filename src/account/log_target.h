#pragma once
#include <string_view>

namespace orvane::account {
// The log target of the session and login flows.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::auth";
}  // namespace orvane::account
