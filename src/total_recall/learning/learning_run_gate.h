#pragma once
// The gate of one learning run's file writes: a clear of the Total Recall
// store cancels it, waiting for a write under way, and from then on no write
// of that run starts, so nothing the run does lands in the cleared store.
// Any thread; `write` and `cancel` block.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "core/runtime/awaitable_flag.h"

namespace orvane::total_recall::learning {

inline constexpr std::string_view kLearningCancelled = "学习已取消：全面回忆数据已被清空";

class LearningRunGate {
 public:
  // Runs `job` (which returns a Result) unless the run was cancelled; then
  // fails with kLearningCancelled.
  template <class Job>
  auto write(Job&& job) -> decltype(job()) {
    std::shared_lock lock(mutex_);
    if (cancelled_->load()) return fail(std::string(kLearningCancelled));
    return std::forward<Job>(job)();
  }

  // Waits for a write under way, then refuses every later one.
  void cancel() {
    std::unique_lock lock(mutex_);
    cancelled_->store(true);
  }
  bool cancelled() const { return cancelled_->load(); }
  // Set on cancel: what the run's agent loop stops on.
  std::shared_ptr<core::runtime::AwaitableFlag> cancel_flag() const { return cancelled_; }

 private:
  std::shared_mutex mutex_;
  std::shared_ptr<core::runtime::AwaitableFlag> cancelled_ = std::make_shared<core::runtime::AwaitableFlag>();
};

}  // namespace orvane::total_recall::learning
