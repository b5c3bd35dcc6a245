#pragma once
// The segment ids whose learning run is under way: a second run of one id
// returns the current detail instead of starting. Any thread.
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace orvane::total_recall::learning_run {

class LearningInFlight {
 public:
  // False when the id is running already.
  bool insert(std::string_view segment_id) {
    std::lock_guard lock(mutex_);
    return ids_.emplace(segment_id).second;
  }
  void erase(std::string_view segment_id) {
    std::lock_guard lock(mutex_);
    ids_.erase(std::string(segment_id));
  }

 private:
  std::mutex mutex_;
  std::set<std::string> ids_;
};

}  // namespace orvane::total_recall::learning_run
