#pragma once
// The outcome of a job run on another thread for an awaiting task: its value
// or the exception it threw, carried back through a oneshot.
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <exception>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/runtime/channel_error.h"

namespace orvane::core::runtime::detail {

template <class R>
struct JobOutcome {
  std::optional<R> value;
  std::exception_ptr failure;
};
template <>
struct JobOutcome<void> {
  std::exception_ptr failure;
};

template <class F, class R = std::invoke_result_t<F&>>
JobOutcome<R> run_job(F& job) {
  JobOutcome<R> outcome;
  try {
    if constexpr (std::is_void_v<R>) {
      job();
    } else {
      outcome.value.emplace(job());
    }
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  return outcome;
}

// The job's value; its exception comes through, and a job dropped unrun (its
// executor shut down) unwinds the task as aborted.
template <class R>
R unwrap(std::expected<JobOutcome<R>, RecvError> outcome) {
  if (!outcome) throw boost::system::system_error(boost::asio::error::operation_aborted);
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  if constexpr (!std::is_void_v<R>) return std::move(*outcome->value);
}

}  // namespace orvane::core::runtime::detail
