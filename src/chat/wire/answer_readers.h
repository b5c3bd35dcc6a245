#pragma once
// Reading a non-streamed language-model answer by the wire format of its
// provider's table entry: the answer text, the token counts and the cached-token
// counts. Lenient: what is missing or of another type reads as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace orvane::chat {

// A count is present only when its value is a non-negative JSON integer.
struct AiChatUsage {
  std::optional<std::uint32_t> prompt_tokens;
  std::optional<std::uint32_t> completion_tokens;
  std::optional<std::uint32_t> total_tokens;
  bool operator==(const AiChatUsage&) const = default;
};

struct ChatCacheUsage {
  std::optional<std::uint64_t> cache_read_tokens;
  std::optional<std::uint64_t> cache_write_tokens;
  bool operator==(const ChatCacheUsage&) const = default;
};

// Responses: a non-blank top-level "output_text" (trimmed), else the output
// parts joined (untrimmed, when not blank). Anthropic, Gemini and Chat
// Completions: the text at the format's place as it stands, even empty.
std::optional<std::string> extract_response_text(const nlohmann::json& response, std::string_view provider);
// The counts at the wire format's places; beyond 32 bits a count reads as absent.
AiChatUsage extract_usage_tokens(const nlohmann::json& response, std::string_view provider);
// The wire's cached-token counts, the same the agent adds up.
ChatCacheUsage chat_cache_usage_tokens(const nlohmann::json& response);

}  // namespace orvane::chat
