#pragma once
// Counts of the store add up without wrapping: a sum stops at the largest u64.
#include <cstdint>
#include <limits>

namespace orvane::total_recall {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace orvane::total_recall

namespace orvane::total_recall {
// a - b, held at the limits of i64 instead of overflowing.
constexpr std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
}  // namespace orvane::total_recall
