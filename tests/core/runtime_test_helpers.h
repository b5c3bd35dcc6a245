#pragma once
// Shared bits of the runtime tests.
#include <atomic>

#include "core/runtime/runtime.h"

namespace orvane::core::runtime::testing {

// A runtime the test thread drives, with timers on a virtual clock.
inline RuntimeOptions driven_virtual_time() {
  RuntimeOptions options;
  options.worker_threads = 0;
  options.virtual_time = true;
  return options;
}

inline RuntimeOptions worker_threads(std::size_t count) {
  RuntimeOptions options;
  options.worker_threads = count;
  return options;
}

// Counts how often a scope was left (clean-up ran).
struct CountOnExit {
  std::atomic<int>& exits;
  ~CountOnExit() { ++exits; }
};

}  // namespace orvane::core::runtime::testing
