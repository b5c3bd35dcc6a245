#pragma once
// Where a chat, agent or assistant-test request is posted: the provider's
// base URL with the path of its wire format (Responses for "openai",
// Anthropic Messages for "claude", Gemini generateContent for "gemini",
// Chat Completions for every other id). Provider ids compare exactly.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::chat {

// Trailing "/" removed, then the wire's path. The Gemini URL carries the
// model and the key escaped (the key in the query: log it only through
// net::redact_url_secrets). A base that already ends in the Chat Completions,
// Responses or member-agent path, or in Ollama's "/v1", gets it once.
std::string llm_endpoint_url(std::string_view base, std::string_view provider, std::string_view model,
                             const std::optional<std::string>& api_key);

}  // namespace orvane::chat
