#pragma once
// Running blocking work from a task without stalling a worker thread.
#include <boost/asio/awaitable.hpp>
#include <type_traits>
#include <utility>

#include "core/runtime/detail/job_outcome.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"

namespace orvane::core::runtime {

// Runs `job` on the current runtime's blocking pool and resumes with its
// result (an exception it throws comes through). When the awaiting task is
// aborted meanwhile, it unwinds at once; the job still runs to its end and
// its result is dropped, so a job that can take long should watch a
// CancellationToken. Awaited outside a runtime task it fails the process
// with a clear message (core/runtime/thread_rules.h).
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> spawn_blocking(F job) {
  using R = std::invoke_result_t<F&>;
  Runtime& runtime = Runtime::require_current("spawn_blocking");
  auto [sender, receiver] = oneshot<detail::JobOutcome<R>>();
  runtime.blocking_pool().submit([job = std::move(job), sender = std::move(sender)]() mutable {
    // Fails only when the awaiting task is gone; the outcome is dropped then.
    (void)std::move(sender).send(detail::run_job(job));
  });
  co_return detail::unwrap(co_await recv_async(receiver));
}

}  // namespace orvane::core::runtime
