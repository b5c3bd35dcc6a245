#include "chat/wire/endpoint_url.h"

#include <fmt/format.h>

#include "ai/provider_resolution.h"
#include "ai/request_shaping.h"
#include "net/url_escape.h"

namespace orvane::chat {

namespace {

constexpr std::string_view kOllamaVersionPath = "/v1";

}  // namespace

std::string llm_endpoint_url(std::string_view base, std::string_view provider, std::string_view model,
                             const std::optional<std::string>& api_key) {
  std::string_view stripped = ai::without_trailing_slashes(base);
  if (provider == "claude") return fmt::format("{}/messages", stripped);
  if (provider == "gemini")
    return fmt::format("{}/models/{}:generateContent?key={}", stripped, net::escape_url_component(model),
                       net::escape_url_component(api_key.value_or("")));
  if (provider == "openai") return ai::responses_url(stripped);
  if (provider == "ollama") {
    // A base entered as Ollama's OpenAI-compatible root must not get "/v1" twice.
    if (stripped.ends_with(kOllamaVersionPath)) stripped.remove_suffix(kOllamaVersionPath.size());
    return ai::join_path_once(stripped, "/v1/chat/completions");
  }
  if (provider == "orvane_member") return ai::member_agent_endpoint(stripped, false);
  return ai::chat_completions_url(stripped);
}

}  // namespace orvane::chat
