#pragma once
// Waiting for time inside a task. Both follow the current runtime's clock,
// which is virtual in tests created with virtual time.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <exception>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane::core::runtime {

// Suspends the calling task for `duration` (0 or less: no wait).
boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration);

struct TimedOut {};

template <class T>
using Timed = std::expected<T, TimedOut>;

namespace detail {
template <class T, class Stored>
boost::asio::awaitable<void> store_result(boost::asio::awaitable<T> operation, std::optional<Stored>& out) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(operation);
    out.emplace();
  } else {
    out.emplace(co_await std::move(operation));
  }
}
}  // namespace detail

// Runs `operation` for at most `limit`. When time runs out first the
// operation is cancelled (it unwinds) and the result is TimedOut; when the
// operation throws, the exception comes through at once.
template <class T>
boost::asio::awaitable<Timed<T>> timeout(std::chrono::nanoseconds limit, boost::asio::awaitable<T> operation) {
  namespace asio = boost::asio;
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Stored> result;
  auto executor = co_await asio::this_coro::executor;
  auto [order, operation_failure, sleep_failure] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, detail::store_result(std::move(operation), result), asio::deferred),
          asio::co_spawn(executor, sleep(limit), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::deferred);
  if (order[0] == 0) {
    if (operation_failure) std::rethrow_exception(operation_failure);
    if constexpr (std::is_void_v<T>) {
      co_return Timed<void>{};
    } else {
      co_return Timed<T>(std::move(*result));
    }
  }
  if (sleep_failure) std::rethrow_exception(sleep_failure);  // the caller itself was cancelled
  co_return std::unexpected(TimedOut{});
}

}  // namespace orvane::core::runtime
