#pragma once
// Runs an operation against a stopper (a timer, a cancellation): whichever
// ends first cancels the other, which unwinds before the race returns. An
// operation that completes all the same keeps its result.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane::core::runtime::detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
boost::asio::awaitable<void> store_result(boost::asio::awaitable<T> operation, std::optional<Stored<T>>& out) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(operation);
    out.emplace();
  } else {
    out.emplace(co_await std::move(operation));
  }
}

// The operation's result, or nullopt when the stopper ended first. An
// exception of the operation comes through at once; one of the stopper (the
// caller itself was aborted) too.
template <class T>
boost::asio::awaitable<std::optional<Stored<T>>> race(boost::asio::awaitable<T> operation,
                                                      boost::asio::awaitable<void> stopper) {
  namespace asio = boost::asio;
  std::optional<Stored<T>> result;
  auto executor = co_await asio::this_coro::executor;
  auto [order, operation_failure, stopper_failure] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, store_result(std::move(operation), result), asio::deferred),
          asio::co_spawn(executor, std::move(stopper), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::deferred);
  if (order[0] == 0) {
    if (operation_failure) std::rethrow_exception(operation_failure);
    co_return result;
  }
  if (stopper_failure) std::rethrow_exception(stopper_failure);
  // The operation may have finished before the cancellation reached it (it
  // took a value from a channel, say): its result is kept, never dropped.
  if (!operation_failure) co_return result;
  co_return std::nullopt;
}

}  // namespace orvane::core::runtime::detail
