#pragma once
// A dictation's claim on the application's activity counter: the result
// handler takes it before it hands the claim to the history, and the history
// gives it back once, when its task ends or is dropped. While any claim is
// out, clearing the history is refused. The claim shares the counter it
// counts on, so a task that outlives the application's state stays safe.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace orvane::history {

class ActivityClaim {
 public:
  // Counts one more activity on `counter` until release.
  explicit ActivityClaim(std::shared_ptr<std::atomic<std::uint64_t>> counter) : counter_(std::move(counter)) {
    counter_->fetch_add(1);
  }
  ActivityClaim(const ActivityClaim&) = delete;
  ActivityClaim& operator=(const ActivityClaim&) = delete;
  ~ActivityClaim() { release(); }

  void release() {
    if (auto counter = std::exchange(counter_, nullptr)) counter->fetch_sub(1);
  }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> counter_;
};

}  // namespace orvane::history
