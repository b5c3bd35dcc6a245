#pragma once
#include <string_view>

namespace orvane::ai {
// The log target of the language-model side.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::ai";
}  // namespace orvane::ai
