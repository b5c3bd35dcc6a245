#pragma once
// How much longer than on an idle developer machine a wait of the test kit
// may take here. A machine whose few processors also carry another build or
// another test run does everything slower by about one factor; each guard
// of the kit is stretched by it, so that no fixed number of seconds decides
// a test on a slow machine. `ORVANE_TEST_TIME_SCALE` sets it (scripts/ctest
// sets it from the processors the run may use); 1 when unset or unreadable.
#include <chrono>
#include <cstdlib>

namespace orvane::test {

inline double test_time_scale() {
  static const double scale = [] {
    const char* given = std::getenv("ORVANE_TEST_TIME_SCALE");
    if (given == nullptr) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(given, &end);
    return end != given && value >= 1.0 && value <= 100.0 ? value : 1.0;
  }();
  return scale;
}

// `limit` stretched by the machine's factor.
template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> limit) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms.count() * test_time_scale()));
}

// The moment a guard of `limit` (stretched) runs out.
template <class Rep, class Period>
std::chrono::steady_clock::time_point deadline_after(std::chrono::duration<Rep, Period> limit) {
  return std::chrono::steady_clock::now() + scaled(limit);
}

}  // namespace orvane::test
