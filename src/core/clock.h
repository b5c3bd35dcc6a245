#pragma once
// Time sources. Code that must be testable takes a Clock& instead of calling
// std::chrono directly; tests pass a ManualClock.
#include <chrono>
#include <mutex>

namespace orvane::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time (UTC); may jump when the user changes the system time.
  virtual std::chrono::system_clock::time_point now_utc() const = 0;
  // Monotonic time for durations, timeouts and debounce windows.
  virtual std::chrono::steady_clock::time_point now_monotonic() const = 0;
};

// The real clocks of the machine.
Clock& system_clock();

// A clock that stands still until a test moves it. Thread-safe.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start_utc = {});

  std::chrono::system_clock::time_point now_utc() const override;
  std::chrono::steady_clock::time_point now_monotonic() const override;

  // Moves both clocks forward by the same amount.
  void advance(std::chrono::nanoseconds by);
  // Sets the wall clock only (the monotonic clock never goes back).
  void set_utc(std::chrono::system_clock::time_point utc);

 private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point utc_;
  std::chrono::steady_clock::time_point monotonic_;
};

}  // namespace orvane::core
