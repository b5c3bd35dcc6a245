#pragma once
// Shared state of one channel: a queue guarded by a mutex, a condition
// variable for OS threads and waiter lists for tasks.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/runtime/channel_error.h"
#include "core/runtime/detail/wait_list.h"
#include "core/runtime/thread_rules.h"

namespace orvane::core::runtime::detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t capacity) : capacity(capacity) {}

  std::mutex mutex;
  std::condition_variable changed;  // OS threads blocked in send or recv
  WaitList receiving;               // tasks in recv_async
  WaitList sending;                 // tasks in send_async
  std::deque<T> queue;
  const std::size_t capacity;
  std::size_t senders = 0;
  std::size_t receivers = 0;
  bool closed = false;

  void close() {
    std::lock_guard lock(mutex);
    closed = true;
    wake_everyone();
  }

  // The members below are called with `mutex` held.

  bool receiving_possible() const { return !queue.empty() || closed || senders == 0; }
  bool sending_possible() const { return queue.size() < capacity || closed || receivers == 0; }

  void wake_everyone() {
    changed.notify_all();
    receiving.wake_all();
    sending.wake_all();
  }

  // Moves from `value` only on success.
  std::expected<void, SendError> try_push(T& value) {
    if (closed || receivers == 0) return std::unexpected(SendError::disconnected);
    if (queue.size() >= capacity) return std::unexpected(SendError::full);
    queue.push_back(std::move(value));
    changed.notify_all();
    receiving.wake_all();
    return {};
  }

  std::expected<T, RecvError> try_pop() {
    if (queue.empty()) {
      if (closed || senders == 0) return std::unexpected(RecvError::disconnected);
      return std::unexpected(RecvError::empty);
    }
    T value = std::move(queue.front());
    queue.pop_front();
    changed.notify_all();
    sending.wake_all();
    return value;
  }

  // Blocking forms for OS threads; no deadline waits as long as it takes.
  std::expected<void, SendError> push_until(T& value, std::optional<std::chrono::steady_clock::time_point> deadline) {
    // An unbounded channel never makes a sender wait.
    if (capacity != std::numeric_limits<std::size_t>::max()) {
      check_blocking_allowed("a blocking channel send", "await send_async, or use try_send");
    }
    std::unique_lock lock(mutex);
    for (;;) {
      auto pushed = try_push(value);
      if (pushed || pushed.error() != SendError::full) return pushed;
      if (!deadline) {
        changed.wait(lock);
      } else if (changed.wait_until(lock, *deadline) == std::cv_status::timeout) {
        pushed = try_push(value);
        if (!pushed && pushed.error() == SendError::full) return std::unexpected(SendError::timed_out);
        return pushed;
      }
    }
  }

  std::expected<T, RecvError> pop_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
    check_blocking_allowed("a blocking channel receive", "await recv_async, or use try_recv");
    std::unique_lock lock(mutex);
    for (;;) {
      auto popped = try_pop();
      if (popped || popped.error() != RecvError::empty) return popped;
      if (!deadline) {
        changed.wait(lock);
      } else if (changed.wait_until(lock, *deadline) == std::cv_status::timeout) {
        popped = try_pop();
        if (!popped && popped.error() == RecvError::empty) return std::unexpected(RecvError::timed_out);
        return popped;
      }
    }
  }
};

enum class ChannelSide { sending, receiving };

// One counted end of a channel: the channel disconnects for the other side
// when the last end of a side goes away.
template <class T, ChannelSide side>
class ChannelEnd {
 public:
  ChannelEnd() = default;
  explicit ChannelEnd(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  ChannelEnd(const ChannelEnd& other) : state_(other.state_) { attach(); }
  ChannelEnd(ChannelEnd&& other) noexcept : state_(std::move(other.state_)) {}
  ChannelEnd& operator=(ChannelEnd other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~ChannelEnd() { detach(); }

  ChannelState<T>* state() const { return state_.get(); }

 private:
  std::size_t& count() { return side == ChannelSide::sending ? state_->senders : state_->receivers; }

  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++count();
  }

  void detach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--count() == 0) state_->wake_everyone();
  }

  std::shared_ptr<ChannelState<T>> state_;
};

inline std::chrono::steady_clock::time_point deadline_after(std::chrono::nanoseconds limit) {
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
}

}  // namespace orvane::core::runtime::detail
