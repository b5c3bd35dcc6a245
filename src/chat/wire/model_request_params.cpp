#include "chat/wire/model_request_params.h"

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"

namespace orvane::chat {

void apply_model_request_params(nlohmann::json& body, std::string_view provider, std::string_view model) {
  if (const auto params = ai::wire_provider(provider).request_params) params(body, model);
}

void apply_service_tier(nlohmann::json& body, std::string_view provider,
                        const std::optional<std::string>& service_tier) {
  if (ai::wire_provider(provider).sends_service_tier) ai::apply_fast_service_tier(body, service_tier);
}

}  // namespace orvane::chat
