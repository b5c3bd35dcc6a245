#pragma once
// Splitting a run of independent items into contiguous shares, each on a
// thread of its own, when there are enough items to be worth the threads.
#include <cstddef>
#include <functional>

namespace orvane::core {

struct ShareSizes {
  std::size_t items_per_thread;  // the least share worth starting a thread for
  std::size_t max_threads;       // and never more threads than processors
};

// Runs `work(from, to)` over [0, count) in contiguous shares, the first on
// the calling thread, and returns when every share has ended. A failure
// thrown in a share is thrown here then, as from one thread; a thread that
// cannot be started leaves its share to the calling thread.
void in_shares(std::size_t count, ShareSizes sizes, const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace orvane::core
