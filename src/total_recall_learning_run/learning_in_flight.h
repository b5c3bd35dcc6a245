#pragma once
// The segment ids whose learning run is under way, each with its run's gate:
// a second run of one id returns the current detail instead of starting, and
// a clear of the store cancels every run and keeps new ones out until it is
// done. Any thread.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "total_recall/learning/learning_run_gate.h"

namespace orvane::total_recall::learning_run {

class LearningInFlight {
 public:
  // The new run's gate; nothing when the id is running already or a clear is under way.
  std::shared_ptr<learning::LearningRunGate> insert(std::string_view segment_id) {
    std::lock_guard lock(mutex_);
    if (clearing_ > 0 || runs_.contains(segment_id)) return nullptr;
    auto gate = std::make_shared<learning::LearningRunGate>();
    runs_.emplace(std::string(segment_id), gate);
    return gate;
  }
  void erase(std::string_view segment_id) {
    std::lock_guard lock(mutex_);
    if (const auto found = runs_.find(segment_id); found != runs_.end()) runs_.erase(found);
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return runs_.empty();
  }

  // Blocking: from here until end_clear no run starts; every running one is
  // cancelled, and once this returns none of them writes again.
  void begin_clear() {
    std::vector<std::shared_ptr<learning::LearningRunGate>> gates;
    {
      std::lock_guard lock(mutex_);
      ++clearing_;
      for (const auto& [id, gate] : runs_) gates.push_back(gate);
    }
    for (const auto& gate : gates) gate->cancel();
  }
  void end_clear() {
    std::lock_guard lock(mutex_);
    --clearing_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<learning::LearningRunGate>, std::less<>> runs_;
  int clearing_ = 0;
};

}  // namespace orvane::total_recall::learning_run
