#pragma once
// The process-wide facility behind log::enabled and log::write.
#include <memory>

#include "core/result.h"
#include "log/logger.h"

namespace orvane::log {

// Installs `logger` for the rest of the process; fails if one is installed.
Result<void> install_logger(std::unique_ptr<Logger> logger);
// The installed facility, or null before installation (lines are then dropped).
Logger* installed_logger();

}  // namespace orvane::log
