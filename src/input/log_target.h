#pragma once
#include <string_view>

namespace orvane::input {
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::input";
}
