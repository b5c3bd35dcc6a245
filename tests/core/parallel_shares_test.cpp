// Work split into shares on several threads: every item once, on as many
// threads as asked for when the items are many, and a failure in any share
// thrown to the caller once every share has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel_shares.h"

namespace orvane::core {
namespace {

constexpr ShareSizes kTenPerThread{.items_per_thread = 10, .max_threads = 4};

int expected_threads() { return std::min(4, static_cast<int>(std::thread::hardware_concurrency())); }

TEST(InShares, RunsEveryItemOnceOnTheThreadsItsSharesAreWorth) {
  for (const std::size_t count : {0u, 1u, 9u, 10u, 11u, 99u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    std::mutex lock;
    std::set<std::thread::id> threads;
    in_shares(count, kTenPerThread, [&](std::size_t from, std::size_t to) {
      for (std::size_t at = from; at < to; ++at) ++runs[at];
      std::lock_guard hold(lock);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t at = 0; at < count; ++at) EXPECT_EQ(runs[at], 1) << count << " items, item " << at;
    if (count < 20) {
      EXPECT_LE(threads.size(), 1u) << count;
    }
    if (count == 1000) {
      EXPECT_EQ(threads.size(), static_cast<std::size_t>(expected_threads()));
    }
  }
}

TEST(InShares, AFailureInAShareReachesTheCallerAfterEveryShareEnded) {
  if (expected_threads() < 2) GTEST_SKIP() << "one processor: one share";
  std::atomic<int> ended = 0;
  auto work = [&](std::size_t from, std::size_t) {
    if (from > 0) {
      ++ended;
      throw std::runtime_error("share failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++ended;
  };
  EXPECT_THROW(in_shares(400, {.items_per_thread = 100, .max_threads = 4}, work), std::runtime_error);
  EXPECT_EQ(ended, expected_threads());
}

}  // namespace
}  // namespace orvane::core
