#include "ai/wire/wire_usage.h"

#include <array>

#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/gemini_wire.h"
#include "ai/wire/responses_wire.h"

namespace orvane::ai::wire {

namespace wire_usage_detail {

// Anthropic's, Chat Completions', the Responses API's and Gemini's, in this order.
const std::array<json::Value::json_pointer, 4> kCacheReadPlaces = {
    json::Value::json_pointer("/usage/cache_read_input_tokens"),
    json::Value::json_pointer("/usage/prompt_tokens_details/cached_tokens"),
    json::Value::json_pointer("/usage/input_tokens_details/cached_tokens"),
    json::Value::json_pointer("/usageMetadata/cachedContentTokenCount")};
const json::Value::json_pointer kCacheWritePlace("/usage/cache_creation_input_tokens");

}  // namespace wire_usage_detail

const UsagePlaces& usage_places(WireFormat format) {
  switch (format) {
    case WireFormat::responses:
      return kResponsesUsage;
    case WireFormat::anthropic:
      return kAnthropicUsage;
    case WireFormat::gemini:
      return kGeminiUsage;
    case WireFormat::chat_completions:
      break;
  }
  return kChatCompletionsUsage;
}

std::optional<WireUsage> read_wire_usage(const json::Value& answer, WireFormat format) {
  return read_usage(answer, usage_places(format));
}

CacheUsage read_cache_usage(const json::Value& answer) {
  using namespace wire_usage_detail;
  CacheUsage cache{std::nullopt, token_count(json::find_pointer(answer, kCacheWritePlace))};
  for (const auto& place : kCacheReadPlaces) {
    cache.read = token_count(json::find_pointer(answer, place));
    if (cache.read) break;
  }
  return cache;
}

}  // namespace orvane::ai::wire
