#pragma once
// The token counts of a model answer, read at the places its wire format
// keeps them. One count rule for every caller: a count is present only
// where the answer holds a non-negative JSON integer. What a caller makes of
// an absent count (0, absent, a sum) is its own rule.
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/value.h"

namespace orvane::ai::wire {

// The JSON module, which an `ai::json` of nlohmann's would hide here.
namespace json = ::orvane::json;

// One count: the member of the usage object, and the member read in its
// place when that one is missing (not when it holds no count).
struct CountPlace {
  std::string_view member;
  std::string_view or_member = {};
};

struct UsagePlaces {
  std::string_view root;  // the usage object's member of the answer
  CountPlace input;
  CountPlace output;
  CountPlace total;  // empty member: the format reports none; the sum of both counts stands in
};

struct WireUsage {
  std::optional<std::uint64_t> input;
  std::optional<std::uint64_t> output;
  std::optional<std::uint64_t> total;
};

// A non-negative JSON integer; none for anything else, null included.
std::optional<std::uint64_t> token_count(const json::Value* value);

// None when the answer has no usage object at `places.root`.
std::optional<WireUsage> read_usage(const json::Value& answer, const UsagePlaces& places);

}  // namespace orvane::ai::wire
