/*
 * Keeps sleeping tasks in a map ordered by deadline and wakes them when advance() moves the manual
 * clock. sleep_until() gives wait_on a registry that files its waiter under the deadline;
 * advance() takes due waiters out and wakes them while holding the mutex.
 */
#include "core/runtime/virtual_timers.h"

#include "core/runtime/detail/async_wait.h"

namespace orvane::core::runtime {

class VirtualTimers::Registry {
 public:
  Registry(VirtualTimers& timers, TimePoint deadline) : timers_(timers), deadline_(deadline) {}

  void add(detail::Waiter* waiter) {
    timers_.timers_.emplace(deadline_, waiter);
    ++timers_.armed_so_far_;
  }

  // Searches only the waiters that share this deadline; false means the waiter is no longer filed,
  // as after advance() erased it.
  bool remove(detail::Waiter* waiter) {
    auto [first, last] = timers_.timers_.equal_range(deadline_);
    for (auto it = first; it != last; ++it) {
      if (it->second == waiter) {
        timers_.timers_.erase(it);
        return true;
      }
    }
    return false;
  }

 private:
  VirtualTimers& timers_;
  TimePoint deadline_;
};

boost::asio::awaitable<void> VirtualTimers::sleep_until(TimePoint deadline) {
  Registry registry(*this, deadline);
  auto due = [this, deadline] { return now() >= deadline; };
  co_await detail::wait_on(mutex_, registry, due);
}

void VirtualTimers::advance(std::chrono::nanoseconds by, const std::function<void()>& settle) {
  const TimePoint target = now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
  for (;;) {
    // Must run before the lock: armed() and armed_so_far() take the same mutex.
    settle();
    std::lock_guard lock(mutex_);
    const TimePoint current = now();
    // With timers at 3 s and 5 s and a target of 4 s, one pass stops at 3 s and the next ends at 4
    // s.
    if (timers_.empty() || timers_.begin()->first > target) {
      if (target > current) clock_.advance(target - current);
      break;
    }
    const TimePoint due = timers_.begin()->first;
    if (due > current) clock_.advance(due - current);
    while (!timers_.empty() && timers_.begin()->first <= due) {
      detail::Waiter* waiter = timers_.begin()->second;
      timers_.erase(timers_.begin());
      waiter->wake();
    }
  }
  settle();
}

std::size_t VirtualTimers::armed() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::size_t VirtualTimers::armed_so_far() const {
  std::lock_guard lock(mutex_);
  return armed_so_far_;
}

}  // namespace orvane::core::runtime
