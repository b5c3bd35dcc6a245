#pragma once
// The log targets of this module, one per area.
#include <string_view>

namespace orvane::memory {

inline constexpr std::string_view kAssetsLog = "orvane_desktop_lib::memory::assets";
inline constexpr std::string_view kMigrationLog = "orvane_desktop_lib::memory::migration";
inline constexpr std::string_view kStartupLog = "orvane_desktop_lib::memory::startup";
inline constexpr std::string_view kStorageLog = "orvane_desktop_lib::memory::storage";
inline constexpr std::string_view kWatcherLog = "orvane_desktop_lib::memory::watcher";

}  // namespace orvane::memory
