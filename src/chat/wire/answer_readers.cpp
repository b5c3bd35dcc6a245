#include "chat/wire/answer_readers.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/responses_wire.h"

namespace orvane::chat {

namespace {

using nlohmann::json;

const json* at_pointer(const json& value, const char* pointer) {
  const json::json_pointer path(pointer);
  return value.contains(path) ? &value.at(path) : nullptr;
}

std::optional<std::uint64_t> count_at(const json& value, const char* pointer) {
  const json* found = at_pointer(value, pointer);
  if (!found || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  const auto number = found->get<std::int64_t>();
  if (number < 0) return std::nullopt;
  return static_cast<std::uint64_t>(number);
}

// A count beyond 32 bits is no count a service reports: it reads as absent.
std::optional<std::uint32_t> count32_at(const json& value, const char* pointer) {
  const auto count = count_at(value, pointer);
  if (!count || *count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*count);
}

// A count beyond 32 bits is no count a service reports: it reads as absent.
std::optional<std::uint32_t> narrowed(const std::optional<std::uint64_t>& count) {
  if (!count || *count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*count);
}

AiChatUsage counts32(const std::optional<ai::wire::WireUsage>& usage) {
  if (!usage) return {};
  return {narrowed(usage->input), narrowed(usage->output), narrowed(usage->total)};
}

std::optional<std::string> string_at(const json& value, const char* pointer) {
  const json* found = at_pointer(value, pointer);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<std::string> extract_response_text(const json& response, std::string_view provider) {
  switch (ai::wire_provider(provider).wire) {
    case ai::WireFormat::responses:
      return ai::wire::responses_answer_text(response);
    case ai::WireFormat::anthropic:
      return string_at(response, "/content/0/text");
    case ai::WireFormat::gemini:
      return string_at(response, "/candidates/0/content/parts/0/text");
    case ai::WireFormat::chat_completions:
      break;
  }
  const std::string* content = ai::wire::chat_completions_content(response);
  return content ? std::optional<std::string>(*content) : std::nullopt;
}

AiChatUsage extract_usage_tokens(const json& response, std::string_view provider) {
  switch (ai::wire_provider(provider).wire) {
    case ai::WireFormat::responses:
      return counts32(ai::wire::read_usage(response, ai::wire::kResponsesUsage));
    case ai::WireFormat::anthropic:
      return counts32(ai::wire::read_usage(response, ai::wire::kAnthropicUsage));
    case ai::WireFormat::gemini:
      return {count32_at(response, "/usageMetadata/promptTokenCount"),
              count32_at(response, "/usageMetadata/candidatesTokenCount"),
              count32_at(response, "/usageMetadata/totalTokenCount")};
    case ai::WireFormat::chat_completions:
      break;
  }
  return counts32(ai::wire::read_usage(response, ai::wire::kChatCompletionsUsage));
}

ChatCacheUsage chat_cache_usage_tokens(const json& response) {
  auto read = count_at(response, "/usage/cache_read_input_tokens");
  if (!read) read = count_at(response, "/usage/prompt_tokens_details/cached_tokens");
  return {read, count_at(response, "/usage/cache_creation_input_tokens")};
}

}  // namespace orvane::chat
