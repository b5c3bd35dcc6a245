#pragma once
// A shared "stop now" flag for long operations. Copies share one flag;
// checking it is a single atomic load. Any thread.
//
// Tokens form a tree: a child is cancelled with its parent (and at once when
// the parent already is), never the other way round, so a session can stop
// one request without stopping itself. on_cancel() runs a callback when the
// token is cancelled. A task awaits the flag with wait_cancelled or races its
// work against it with until_cancelled (core/runtime/task_waits.h).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime {

namespace detail {
struct TokenAccess;
}

// Keeps a cancellation callback registered, and its token alive (a child
// keeps following its parent); destroying it unregisters the callback and,
// when the callback is running on another thread meanwhile, waits for it to
// return (so what it refers to may go right after).
class CancellationRegistration {
 public:
  CancellationRegistration() = default;

 private:
  friend class CancellationToken;
  CancellationRegistration(std::shared_ptr<const void> token,
                           std::unique_ptr<std::stop_callback<std::function<void()>>> callback)
      : token_(std::move(token)), callback_(std::move(callback)) {}

  std::shared_ptr<const void> token_;
  std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;  // goes first
};

class CancellationToken {
 public:
  CancellationToken();

  // Idempotent; runs the registered callbacks and cancels the children, in
  // no particular order, on the calling thread before it returns.
  void cancel() const;
  bool is_cancelled() const { return state_->source.stop_requested(); }

  // A new token cancelled together with this one.
  CancellationToken child() const;

  // Runs `callback` once when the token is cancelled, on the cancelling
  // thread; at once on the calling thread when it already is. Keep the
  // registration as long as the callback may run. The callback must not
  // block nor destroy its own registration.
  [[nodiscard]] CancellationRegistration on_cancel(std::function<void()> callback) const;

 private:
  friend struct detail::TokenAccess;

  struct State {
    State();
    std::stop_source source;
    std::mutex mutex;
    detail::WaitList waiting;  // tasks in wait_cancelled
    std::optional<std::stop_callback<std::function<void()>>> wake_waiting;
    std::optional<std::stop_callback<std::function<void()>>> follow_parent;  // children only
  };
  std::shared_ptr<State> state_;
};

}  // namespace orvane::core::runtime
