#pragma once
// The process-wide lock that serialises every change of config.json and of the
// live configuration: transactions, the save and read commands, the repair.
// Taken before the AppState configuration mutex, never after it.
#include <mutex>

namespace orvane::config {

std::mutex& config_operation_lock();

}  // namespace orvane::config
