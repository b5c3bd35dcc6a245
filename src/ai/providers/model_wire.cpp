#include "ai/providers/model_wire.h"

#include <fmt/format.h>

#include "ai/request_shaping.h"
#include "net/url_escape.h"

namespace orvane::ai {

std::string model_endpoint_url(const LanguageModelProvider& entry, std::string_view base, std::string_view model,
                               const std::optional<std::string>& api_key) {
  const std::string_view stripped = without_trailing_slashes(base);
  if (entry.endpoint) return entry.endpoint(stripped);
  switch (entry.wire) {
    case WireFormat::responses:
      return responses_url(stripped);
    case WireFormat::anthropic:
      return join_path_once(stripped, "/messages");
    case WireFormat::gemini:
      return fmt::format("{}/models/{}:generateContent?key={}", stripped, net::escape_url_component(model),
                         net::escape_url_component(api_key.value_or("")));
    case WireFormat::chat_completions:
      break;
  }
  return chat_completions_url(stripped);
}

net::HttpHeaders model_auth_headers(WireFormat wire, std::string_view api_key) {
  switch (wire) {
    case WireFormat::anthropic:
      return {{"x-api-key", std::string(api_key)}, {"anthropic-version", "2023-06-01"}};
    case WireFormat::gemini:
      return {};
    case WireFormat::chat_completions:
    case WireFormat::responses:
      break;
  }
  return {{"Authorization", "Bearer " + std::string(api_key)}};
}

}  // namespace orvane::ai
