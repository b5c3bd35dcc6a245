#pragma once
// Running blocking work from a task without stalling a worker thread.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <cassert>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"

namespace orvane::core::runtime {

namespace detail {
template <class R>
struct BlockingOutcome {
  std::optional<R> value;
  std::exception_ptr failure;
};
template <>
struct BlockingOutcome<void> {
  std::exception_ptr failure;
};
}  // namespace detail

// Runs `job` on the current runtime's blocking pool and resumes with its
// result (an exception it throws comes through). When the awaiting task is
// aborted meanwhile, it unwinds at once; the job still runs to its end and
// its result is dropped, so a job that can take long should watch a
// CancellationToken.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> spawn_blocking(F job) {
  using R = std::invoke_result_t<F&>;
  Runtime* runtime = Runtime::current();
  assert(runtime && "spawn_blocking is awaited from a task");
  auto [sender, receiver] = oneshot<detail::BlockingOutcome<R>>();
  runtime->blocking_pool().submit([job = std::move(job), sender = std::move(sender)]() mutable {
    detail::BlockingOutcome<R> outcome;
    try {
      if constexpr (std::is_void_v<R>) {
        job();
      } else {
        outcome.value.emplace(job());
      }
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    // Fails only when the awaiting task is gone; the outcome is dropped then.
    (void)std::move(sender).send(std::move(outcome));
  });
  auto outcome = co_await recv_async(receiver);
  if (!outcome) {
    // The pool shut down without running the job.
    throw boost::system::system_error(boost::asio::error::operation_aborted);
  }
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
}

}  // namespace orvane::core::runtime
