#pragma once
#include <string_view>

namespace orvane::recording {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::recording";

}  // namespace orvane::recording
