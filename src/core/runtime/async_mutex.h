#pragma once
// A mutex for tasks: lock() waits without blocking a thread, and the guard
// unlocks when destroyed, also when the task unwinds after an abort. Fair:
// waiters get the lock in the order they asked. The mutex must outlive its
// guards.
#include <boost/asio/awaitable.hpp>
#include <optional>

#include "core/runtime/async_semaphore.h"

namespace orvane::core::runtime {

class AsyncMutex {
 public:
  using Guard = AsyncSemaphore::Permit;

  boost::asio::awaitable<Guard> lock() { return semaphore_.acquire(); }
  std::optional<Guard> try_lock() { return semaphore_.try_acquire(); }

 private:
  AsyncSemaphore semaphore_{1};
};

}  // namespace orvane::core::runtime
