/*
 * Hands out permits counted under one mutex: acquire() parks the task while none is free, and a
 * destroyed Permit comes back through release().
 */
#include "core/runtime/async_semaphore.h"

#include "core/runtime/detail/async_wait.h"

namespace orvane::core::runtime {

boost::asio::awaitable<AsyncSemaphore::Permit> AsyncSemaphore::acquire() {
  // A waiter woken by release() already holds the permit it was handed.
  auto take_permit = [this] {
    if (!waiting_.empty() || available_ == 0) return false;
    --available_;
    return true;
  };
  co_await detail::wait_on(mutex_, waiting_, take_permit);
  co_return Permit(this);
}

std::optional<AsyncSemaphore::Permit> AsyncSemaphore::try_acquire() {
  std::lock_guard lock(mutex_);
  if (!waiting_.empty() || available_ == 0) return std::nullopt;
  --available_;
  return Permit(this);
}

void AsyncSemaphore::release() {
  std::lock_guard lock(mutex_);
  // A woken waiter takes the permit directly, so the count stays at 0; only with nobody waiting
  // does it rise.
  if (!waiting_.wake_one()) ++available_;
}

}  // namespace orvane::core::runtime
