#pragma once
// Turns a configuration as read, whatever release wrote it, into the current
// form (version 3). Runs on every load; pure, never fails, and running it on
// its own result changes nothing. Whether to back up and write the result is
// the caller's decision, from the version it read.
#include <cstdint>

#include "config/app_config.h"

namespace orvane::config {

inline constexpr std::uint32_t kCurrentConfigVersion = 3;

AppConfig migrate_config(AppConfig config);

}  // namespace orvane::config
