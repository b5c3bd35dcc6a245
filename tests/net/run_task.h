#pragma once
// Runs one coroutine on a small runtime and waits for its result.
#include <boost/asio/awaitable.hpp>

#include <utility>

#include "core/runtime/runtime.h"
#include "support/runtime_options.h"

namespace orvane::net::testing {

using orvane::test::two_workers;

template <class F>
auto run_task(core::runtime::Runtime& runtime, F make_task) {
  auto joined = runtime.spawn(std::move(make_task)).join();
  return std::move(joined).value();
}

}  // namespace orvane::net::testing
