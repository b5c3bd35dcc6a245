#include "core/runtime/cancellation_token.h"

namespace orvane::core::runtime {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
  // The flag is set before the lock so that a waiter checking under the lock
  // either sees it or is already on the list.
  if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
  std::lock_guard lock(state_->mutex);
  state_->waiting.wake_all();
}

}  // namespace orvane::core::runtime
