#pragma once
// A shared boolean that tasks can also wait for: read and written like an
// atomic<bool> from any thread, and awaited until it is set. Unlike a
// cancellation token it can be cleared again, so one flag serves one run
// after another (the agent's cancel flag).
#include <boost/asio/awaitable.hpp>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "core/runtime/detail/async_wait.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime {

class AwaitableFlag {
 public:
  explicit AwaitableFlag(bool value = false) : value_(value) {}
  AwaitableFlag(const AwaitableFlag&) = delete;
  AwaitableFlag& operator=(const AwaitableFlag&) = delete;

  bool load() const { return value_.load(); }
  // Setting it wakes every task waiting in wait_set().
  void store(bool value) { (void)exchange(value); }
  // The previous value.
  bool exchange(bool value) {
    std::lock_guard lock(mutex_);
    const bool previous = value_.exchange(value);
    if (value) waiting_.wake_all();
    return previous;
  }

  // Resumes once the flag is set (at once when it already is). An abort
  // point like every wait.
  boost::asio::awaitable<void> wait_set() {
    auto is_set = [this] { return value_.load(); };
    co_await detail::wait_on(mutex_, waiting_, is_set);
  }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> value_;
  detail::WaitList waiting_;  // under mutex_
};

// Runs `operation` until `flag` is set: then the operation is aborted (it
// unwinds at its next wait) and the result is nullopt. An operation that
// finished all the same keeps its result.
template <class T>
boost::asio::awaitable<std::optional<detail::Stored<T>>> until_set(AwaitableFlag& flag,
                                                                   boost::asio::awaitable<T> operation) {
  co_return co_await detail::race(std::move(operation), flag.wait_set());
}

}  // namespace orvane::core::runtime
