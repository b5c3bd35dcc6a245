#pragma once
// Waiters parked on a primitive (channel, task, semaphore, token). The list
// belongs to its owner and is guarded by the owner's mutex: every call here
// is made with that mutex held.
#include <algorithm>
#include <deque>

namespace orvane::core::runtime::detail {

class Waiter {
 public:
  // Called with the owner's mutex held, once, after the waiter was taken off
  // its list. Must not call back into the owner.
  virtual void wake() = 0;

 protected:
  ~Waiter() = default;
};

// First in, first out.
class WaitList {
 public:
  void add(Waiter* waiter) { waiters_.push_back(waiter); }

  // False when the waiter was already woken (or never added).
  bool remove(Waiter* waiter) {
    auto found = std::find(waiters_.begin(), waiters_.end(), waiter);
    if (found == waiters_.end()) return false;
    waiters_.erase(found);
    return true;
  }

  bool empty() const { return waiters_.empty(); }

  // Wakes the longest-waiting waiter; false when none waits.
  bool wake_one() {
    if (waiters_.empty()) return false;
    Waiter* first = waiters_.front();
    waiters_.pop_front();
    first->wake();
    return true;
  }

  void wake_all() {
    while (wake_one()) {
    }
  }

 private:
  std::deque<Waiter*> waiters_;
};

}  // namespace orvane::core::runtime::detail
