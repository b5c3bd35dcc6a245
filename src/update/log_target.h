#pragma once
#include <string_view>

namespace orvane::update {
// The log target of the update check and install.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::updater";
}  // namespace orvane::update
