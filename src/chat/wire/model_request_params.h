#pragma once
// What a provider or a model family adds to a Chat Completions body of the
// chat, the agent or the assistant test, once the builder has written
// "model", "messages", "temperature" and "max_tokens": the request
// parameters of the provider's table entry and the service tier. Responses,
// Anthropic and Gemini bodies get neither. Provider ids compare exactly;
// user-defined ids match no rule. Stateless; the body is changed in place.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace orvane::chat {

void apply_model_request_params(nlohmann::json& body, std::string_view provider, std::string_view model);
// "service_tier": "fast" for a provider whose entry sends it, when the tier,
// trimmed, is exactly "fast".
void apply_service_tier(nlohmann::json& body, std::string_view provider, const std::optional<std::string>& service_tier);

}  // namespace orvane::chat
