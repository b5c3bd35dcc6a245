/*
 * Supplies the machine's clocks through one shared object, and a manual clock whose wall and
 * monotonic readings sit behind one mutex. Each read takes the lock by itself, so an advance on
 * another thread can fall between reading the one and the other.
 */
#include "core/clock.h"

namespace orvane::core {

namespace {
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now_utc() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point now_monotonic() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

Clock& system_clock() {
  // Never destroyed: threads that log or wait may still read it during exit.
  static SystemClock* const clock = new SystemClock;
  return *clock;
}

ManualClock::ManualClock(std::chrono::system_clock::time_point start_utc) : utc_(start_utc) {}

std::chrono::system_clock::time_point ManualClock::now_utc() const {
  std::lock_guard lock(mutex_);
  return utc_;
}

std::chrono::steady_clock::time_point ManualClock::now_monotonic() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  utc_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
  // The cast drops any part of `by` finer than the clock's own tick, so very small steps may not
  // add up.
  monotonic_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
}

void ManualClock::set_utc(std::chrono::system_clock::time_point utc) {
  std::lock_guard lock(mutex_);
  utc_ = utc;
}

}  // namespace orvane::core
