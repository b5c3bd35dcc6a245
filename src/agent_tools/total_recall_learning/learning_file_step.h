#pragma once
// A learning tool's file work: one job on the blocking pool whose own error
// text, like the pool's, becomes the tool's error unchanged.
#include <string>
#include <utility>

#include "agent_tools/blocking_step.h"
#include "core/result.h"

namespace orvane::agent {

template <class F>
auto run_learning_file_step(F job, std::string step) -> boost::asio::awaitable<std::invoke_result_t<F&>> {
  auto done = co_await run_blocking_step(std::move(job), std::move(step));
  if (!done) co_return fail(std::move(done.error()));
  co_return std::move(*done);
}

}  // namespace orvane::agent
