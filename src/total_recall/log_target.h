#pragma once
#include <string_view>

namespace orvane::total_recall {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::total_recall";

}  // namespace orvane::total_recall
