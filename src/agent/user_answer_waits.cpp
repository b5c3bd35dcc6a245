/*
 * Measures how long at least one hold was alive; overlapping holds share a counter and a start
 * time under the mutex.
 */
#include "agent/user_answer_waits.h"

namespace orvane::agent {

UserAnswerWaits::Hold::Hold(UserAnswerWaits& waits, const core::Clock& clock) : waits_(waits), clock_(clock) {
  waits_.begin(clock_.now_monotonic());
}

UserAnswerWaits::Hold::~Hold() { waits_.end(clock_.now_monotonic()); }

void UserAnswerWaits::begin(TimePoint now) {
  std::lock_guard lock(mutex_);
  if (holding_++ == 0) since_ = now;
}

void UserAnswerWaits::end(TimePoint now) {
  std::lock_guard lock(mutex_);
  // Only the last hold closes the span: holds from 0 to 5 and 3 to 9 add 9, not 11.
  if (--holding_ == 0) total_ += now - since_;
}

std::chrono::nanoseconds UserAnswerWaits::waited(TimePoint now) const {
  std::lock_guard lock(mutex_);
  return holding_ > 0 ? total_ + (now - since_) : total_;
}

}  // namespace orvane::agent
