#pragma once
// One step of a tool body run on the blocking pool. A task the pool cannot
// bring back (it threw, or the pool is going away) becomes the tool's error
// text "Failed to join <step>: " with the pool's own failure text.
#include <boost/asio/awaitable.hpp>
#include <exception>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "core/runtime/blocking.h"

namespace orvane::agent {

template <class F>
boost::asio::awaitable<std::expected<std::invoke_result_t<F&>, std::string>> run_blocking_step(F job, std::string step) {
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return std::unexpected("Failed to join " + step + ": " + failure.what());
  }
}

}  // namespace orvane::agent
