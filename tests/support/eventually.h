#pragma once
// Waits on real time for something another thread or process brings about.
#include <chrono>
#include <thread>
#include "support/time_scale.h"

namespace orvane::test {

// Polls `done` until it holds. The minute is a guard against a hang, not a
// guess at how soon a busy machine gets there.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds guard = std::chrono::minutes(1)) {
  const auto deadline = deadline_after(guard);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace orvane::test
