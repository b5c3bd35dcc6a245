#pragma once
// A dictation's claim on the application's activity counter: the result
// handler counts the dictation before it hands the claim to the history, and
// the history gives it back once, when its task ends or is dropped. While any
// claim is out, clearing the history is refused.
#include <atomic>
#include <cstdint>
#include <utility>

namespace orvane::history {

class ActivityClaim {
 public:
  // `counter` was already incremented for this claim.
  explicit ActivityClaim(std::atomic<std::uint64_t>& counter) : counter_(&counter) {}
  ActivityClaim(const ActivityClaim&) = delete;
  ActivityClaim& operator=(const ActivityClaim&) = delete;
  ~ActivityClaim() { release(); }

  void release() {
    if (auto* counter = std::exchange(counter_, nullptr)) counter->fetch_sub(1);
  }

 private:
  std::atomic<std::uint64_t>* counter_;
};

}  // namespace orvane::history
