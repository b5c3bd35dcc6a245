#include "ai/wire/token_counts.h"

#include <limits>

namespace orvane::ai::wire {

namespace token_counts_detail {

std::optional<std::uint64_t> count_at(const json::Value& usage, const CountPlace& place) {
  if (place.member.empty()) return std::nullopt;
  const json::Value* value = json::find_member(usage, place.member);
  if (!value && !place.or_member.empty()) value = json::find_member(usage, place.or_member);
  return token_count(value);
}

}  // namespace token_counts_detail

std::optional<std::uint64_t> token_count(const json::Value* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto number = value->get<std::int64_t>();
  if (number < 0) return std::nullopt;
  return static_cast<std::uint64_t>(number);
}

std::optional<WireUsage> read_usage(const json::Value& answer, const UsagePlaces& places) {
  using token_counts_detail::count_at;
  const json::Value* usage = json::find_member(answer, places.root);
  if (!usage) return std::nullopt;
  WireUsage counts{count_at(*usage, places.input), count_at(*usage, places.output), count_at(*usage, places.total)};
  if (places.total.member.empty() && counts.input && counts.output) {
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    counts.total = *counts.input > limit - *counts.output ? limit : *counts.input + *counts.output;
  }
  return counts;
}

}  // namespace orvane::ai::wire
