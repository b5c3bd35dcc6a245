/*
 * Cuts a range into equal shares, the last perhaps shorter, and joins the helper threads before
 * looking at failures.
 */
#include "core/parallel_shares.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane::core {

void in_shares(std::size_t count, ShareSizes sizes, const std::function<void(std::size_t, std::size_t)>& work) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // 10 items at 4 per thread give 10 / 4 = 2 threads and shares of 5.
  const std::size_t threads = std::clamp<std::size_t>(count / std::max<std::size_t>(sizes.items_per_thread, 1), 1,
                                                      std::max<std::size_t>(std::min(cores, sizes.max_threads), 1));
  const std::size_t share = (count + threads - 1) / threads;
  std::vector<std::exception_ptr> failures(threads);
  auto run = [&work, &failures, share, count](std::size_t at) {
    try {
      work(at * share, std::min(at * share + share, count));
    } catch (...) {
      failures[at] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    // Rounding the share up can leave fewer shares than threads: 5 items on 4 threads make shares
    // of 2, so only 3 run.
    for (std::size_t at = 1; at * share < count; ++at) {
      try {
        helpers.emplace_back(run, at);
      } catch (const std::system_error&) {
        run(at);
      }
    }
    if (count > 0) run(0);
  }
  // The lowest failed share wins; later failures are dropped.
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane::core
