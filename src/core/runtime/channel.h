#pragma once
// Multi-producer, multi-consumer channel between OS threads and tasks.
// Senders and receivers are cheap to copy; every copy counts. When the last
// receiver goes, sends fail with `disconnected`; when the last sender goes,
// receivers drain what is queued and then get `disconnected`. close() from
// either side does both at once, and what is queued can still be received.
//
// The blocking and timed operations here are for OS threads; a task awaits
// recv_async / send_async (core/runtime/task_waits.h) instead. Timed
// operations measure real (steady) time.
#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <memory>
#include <utility>

#include "core/runtime/channel_error.h"
#include "core/runtime/detail/channel_state.h"

namespace orvane::core::runtime {

namespace detail {
struct ChannelAccess;
}

template <class T>
class Sender {
 public:
  // Not connected to any channel: every send fails as disconnected.
  Sender() = default;

  // Waits for room.
  std::expected<void, SendError> send(T value) const {
    if (!end_.state()) return std::unexpected(SendError::disconnected);
    return end_.state()->push_until(value, std::nullopt);
  }

  // Waits at most `limit` for room.
  std::expected<void, SendError> send_timeout(T value, std::chrono::nanoseconds limit) const {
    if (!end_.state()) return std::unexpected(SendError::disconnected);
    return end_.state()->push_until(value, detail::deadline_after(limit));
  }

  std::expected<void, SendError> try_send(T value) const {
    if (!end_.state()) return std::unexpected(SendError::disconnected);
    std::lock_guard lock(end_.state()->mutex);
    return end_.state()->try_push(value);
  }

  // Ends the channel for every sender and receiver.
  void close() const {
    if (end_.state()) end_.state()->close();
  }

 private:
  friend struct detail::ChannelAccess;

  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : end_(std::move(state)) {}

  detail::ChannelEnd<T, detail::ChannelSide::sending> end_;
};

template <class T>
class Receiver {
 public:
  // Not connected to any channel: every receive fails as disconnected.
  Receiver() = default;

  // Waits for a value.
  std::expected<T, RecvError> recv() const {
    if (!end_.state()) return std::unexpected(RecvError::disconnected);
    return end_.state()->pop_until(std::nullopt);
  }

  // Waits at most `limit` for a value.
  std::expected<T, RecvError> recv_timeout(std::chrono::nanoseconds limit) const {
    if (!end_.state()) return std::unexpected(RecvError::disconnected);
    return end_.state()->pop_until(detail::deadline_after(limit));
  }

  std::expected<T, RecvError> try_recv() const {
    if (!end_.state()) return std::unexpected(RecvError::disconnected);
    std::lock_guard lock(end_.state()->mutex);
    return end_.state()->try_pop();
  }

  // Ends the channel for every sender and receiver; queued values stay receivable.
  void close() const {
    if (end_.state()) end_.state()->close();
  }

 private:
  friend struct detail::ChannelAccess;

  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : end_(std::move(state)) {}

  detail::ChannelEnd<T, detail::ChannelSide::receiving> end_;
};

namespace detail {
struct ChannelAccess {
  template <class T>
  static std::pair<Sender<T>, Receiver<T>> make(std::size_t capacity) {
    auto state = std::make_shared<ChannelState<T>>(capacity);
    return {Sender<T>(state), Receiver<T>(state)};
  }
  template <class T>
  static ChannelState<T>* state(const Sender<T>& sender) {
    return sender.end_.state();
  }
  template <class T>
  static ChannelState<T>* state(const Receiver<T>& receiver) {
    return receiver.end_.state();
  }
};
}  // namespace detail

// Holds at most `capacity` values (at least 1); send waits while it is full.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  return detail::ChannelAccess::make<T>(capacity == 0 ? 1 : capacity);
}

// Send never waits and never reports `full`.
template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return detail::ChannelAccess::make<T>(std::numeric_limits<std::size_t>::max());
}

}  // namespace orvane::core::runtime
