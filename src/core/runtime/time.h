#pragma once
// Waiting for time inside a task. Both follow the current runtime's clock,
// which is virtual in tests created with virtual time. until_cancelled
// (core/runtime/task_waits.h) is the same race against a token.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <utility>

#include "core/runtime/detail/race.h"

namespace orvane::core::runtime {

// Suspends the calling task for `duration` (0 or less: no wait).
boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration);

struct TimedOut {};

template <class T>
using Timed = std::expected<T, TimedOut>;

// Runs `operation` for at most `limit`. When time runs out first the
// operation is cancelled (it unwinds) and the result is TimedOut; when the
// operation throws, the exception comes through at once.
template <class T>
boost::asio::awaitable<Timed<T>> timeout(std::chrono::nanoseconds limit, boost::asio::awaitable<T> operation) {
  auto result = co_await detail::race(std::move(operation), sleep(limit));
  if (!result) co_return std::unexpected(TimedOut{});
  if constexpr (std::is_void_v<T>) {
    co_return Timed<void>{};
  } else {
    co_return Timed<T>(std::move(*result));
  }
}

}  // namespace orvane::core::runtime
