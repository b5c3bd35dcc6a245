#pragma once
// A shared "stop now" flag for long operations. Copies share one flag;
// checking it is a single atomic load. A task can also await it
// (wait_cancelled in core/runtime/task_waits.h), e.g. raced against its
// work. Any thread.
#include <atomic>
#include <memory>
#include <mutex>

#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime {

namespace detail {
struct TokenAccess;
}

class CancellationToken {
 public:
  CancellationToken();

  // Idempotent.
  void cancel() const;
  bool is_cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

 private:
  friend struct detail::TokenAccess;

  struct State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    detail::WaitList waiting;  // tasks in wait_cancelled
  };
  std::shared_ptr<State> state_;
};

}  // namespace orvane::core::runtime
