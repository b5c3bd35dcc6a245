#pragma once
// Awaiting the thread-safe primitives from a task, and racing work against a
// cancellation token. Each wait is an abort point: an aborted task unwinds there, and a value it was about to receive
// stays in the channel.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

#include "core/runtime/cancellation_token.h"
#include "core/runtime/channel.h"
#include "core/runtime/detail/async_wait.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/scoped_task.h"
#include "core/runtime/task_handle.h"

namespace orvane::core::runtime {

namespace detail {
struct TokenAccess {
  static std::shared_ptr<CancellationToken::State> state(const CancellationToken& token) { return token.state_; }
};
}  // namespace detail

template <class T>
boost::asio::awaitable<std::expected<T, RecvError>> recv_async(const Receiver<T>& receiver) {
  auto* state = detail::ChannelAccess::state(receiver);
  if (!state) co_return std::unexpected(RecvError::disconnected);
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      auto received = state->try_pop();
      if (received || received.error() != RecvError::empty) co_return received;
    }
    auto possible = [state] { return state->receiving_possible(); };
    co_await detail::wait_on(state->mutex, state->receiving, possible);
  }
}

template <class T>
boost::asio::awaitable<std::expected<T, RecvError>> recv_async(const OneshotReceiver<T>& receiver) {
  return recv_async(receiver.channel());
}

// Waits for room.
template <class T>
boost::asio::awaitable<std::expected<void, SendError>> send_async(const Sender<T>& sender, T value) {
  auto* state = detail::ChannelAccess::state(sender);
  if (!state) co_return std::unexpected(SendError::disconnected);
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      auto sent = state->try_push(value);
      if (sent || sent.error() != SendError::full) co_return sent;
    }
    auto possible = [state] { return state->sending_possible(); };
    co_await detail::wait_on(state->mutex, state->sending, possible);
  }
}

template <class T>
boost::asio::awaitable<JoinResult<T>> join_async(TaskHandle<T> handle) {
  auto slot = detail::TaskAccess::take_slot(handle);
  if (!slot) co_return std::unexpected(JoinError{JoinError::Kind::aborted, {}});
  auto finished = [&slot] { return slot->finished_locked(); };
  co_await detail::wait_on(slot->mutex(), slot->joiners(), finished);
  co_return slot->take();
}

// The joined task is aborted when the joiner unwinds first.
template <class T>
boost::asio::awaitable<JoinResult<T>> join_async(ScopedTask<T> task) {
  auto slot = detail::TaskAccess::slot(task.handle());
  if (!slot) co_return std::unexpected(JoinError{JoinError::Kind::aborted, {}});
  auto finished = [&slot] { return slot->finished_locked(); };
  co_await detail::wait_on(slot->mutex(), slot->joiners(), finished);
  co_return slot->take();
}

// Resumes once `token` is cancelled.
inline boost::asio::awaitable<void> wait_cancelled(const CancellationToken& token) {
  auto state = detail::TokenAccess::state(token);
  auto cancelled = [&state] { return state->source.stop_requested(); };
  co_await detail::wait_on(state->mutex, state->waiting, cancelled);
}

struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};

template <class T>
using Cancellable = std::expected<T, Cancelled>;

// Runs `operation` until `token` is cancelled. On cancel the operation is
// aborted (it unwinds at its next wait) and the result is Cancelled; an
// operation never starts when the token already is. An exception of the
// operation comes through.
template <class T>
boost::asio::awaitable<Cancellable<T>> until_cancelled(CancellationToken token, boost::asio::awaitable<T> operation) {
  if (token.is_cancelled()) co_return std::unexpected(Cancelled{});
  auto result = co_await detail::race(std::move(operation), wait_cancelled(token));
  if (!result) co_return std::unexpected(Cancelled{});
  if constexpr (std::is_void_v<T>) {
    co_return Cancellable<void>{};
  } else {
    co_return Cancellable<T>(std::move(*result));
  }
}

}  // namespace orvane::core::runtime
