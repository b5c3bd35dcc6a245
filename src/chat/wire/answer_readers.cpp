#include "chat/wire/answer_readers.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/responses_wire.h"
#include "ai/wire/wire_usage.h"

namespace orvane::chat {

namespace {

using nlohmann::json;

// The first block's or part's text, as this reader takes it from Anthropic and Gemini.
const json::json_pointer kAnthropicFirstText("/content/0/text");
const json::json_pointer kGeminiFirstText("/candidates/0/content/parts/0/text");

std::optional<std::string> copied(const std::string* text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// A count beyond 32 bits is no count a service reports: it reads as absent.
std::optional<std::uint32_t> narrowed(const std::optional<std::uint64_t>& count) {
  if (!count || *count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*count);
}

}  // namespace

std::optional<std::string> extract_response_text(const json& response, std::string_view provider) {
  switch (ai::wire_provider(provider).wire) {
    case ai::WireFormat::responses:
      return ai::wire::responses_answer_text(response);
    case ai::WireFormat::anthropic:
      return copied(orvane::json::find_string_at(response, kAnthropicFirstText));
    case ai::WireFormat::gemini:
      return copied(orvane::json::find_string_at(response, kGeminiFirstText));
    case ai::WireFormat::chat_completions:
      break;
  }
  return copied(ai::wire::chat_completions_content(response));
}

AiChatUsage extract_usage_tokens(const json& response, std::string_view provider) {
  const auto usage = ai::wire::read_wire_usage(response, ai::wire_provider(provider).wire);
  if (!usage) return {};
  return {narrowed(usage->input), narrowed(usage->output), narrowed(usage->total)};
}

ChatCacheUsage chat_cache_usage_tokens(const json& response) {
  const ai::wire::CacheUsage cache = ai::wire::read_cache_usage(response);
  return {cache.read, cache.write};
}

}  // namespace orvane::chat
