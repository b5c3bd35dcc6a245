#pragma once
// Timers on a clock that stands still until advance() moves it, so tests
// can pass minutes of timers without waiting. The runtime owns one when it
// is created with virtual time; its sleep() and timeout() then wait here.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "core/clock.h"
#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime {

class VirtualTimers {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Both of its times move together under advance().
  const Clock& clock() const { return clock_; }
  TimePoint now() const { return clock_.now_monotonic(); }

  // Resumes once the virtual clock reaches `deadline`.
  boost::asio::awaitable<void> sleep_until(TimePoint deadline);

  // Moves the clock forward by `by`, one due deadline at a time in order,
  // waking the timers of each; `settle` runs before each step and at the
  // end so that what a wake-up starts can set later timers in time. One
  // caller at a time.
  void advance(std::chrono::nanoseconds by, const std::function<void()>& settle);

  // How many timers are waiting now: lets a test on worker threads advance
  // only once the waits it means to pass have been armed.
  std::size_t armed() const;
  // How many timers have been armed since the clock began, fired or not:
  // tells a test which of a task's successive waits is the one now armed.
  std::size_t armed_so_far() const;

 private:
  class Registry;

  ManualClock clock_;
  mutable std::mutex mutex_;
  std::multimap<TimePoint, detail::Waiter*> timers_;  // equal deadlines keep arrival order
  std::size_t armed_so_far_ = 0;
};

}  // namespace orvane::core::runtime
