/*
 * Holds the lock in a function-local static, built thread-safely on first use.
 */
#include "config/store/config_operation_lock.h"

namespace orvane::config {

std::mutex& config_operation_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace orvane::config
