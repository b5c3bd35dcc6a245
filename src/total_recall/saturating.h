#pragma once
// Counts of the store add up without wrapping: a sum stops at the largest u64.
#include <cstdint>
#include <limits>

namespace orvane::total_recall {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace orvane::total_recall
