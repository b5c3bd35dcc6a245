#pragma once
// The usage of an answer in the wire format its provider's entry speaks:
// the token counts at that format's places, and the cached-token counts,
// read at every place a format keeps them (a provider may answer in one
// format and report its cache the way another does).
#include <cstdint>
#include <optional>

#include "ai/providers/provider_registry.h"
#include "ai/wire/token_counts.h"

namespace orvane::ai::wire {

const UsagePlaces& usage_places(WireFormat format);

// None when the answer has no usage object of its format.
std::optional<WireUsage> read_wire_usage(const json::Value& answer, WireFormat format);

struct CacheUsage {
  std::optional<std::uint64_t> read;   // the first place that holds a count
  std::optional<std::uint64_t> write;  // Anthropic's cache creation
};
CacheUsage read_cache_usage(const json::Value& answer);

}  // namespace orvane::ai::wire
