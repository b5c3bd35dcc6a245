// OpenRouter: the reasoning options of the model and the upstream route the
// settings prefer for it.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider openrouter{
    .id = "openrouter",
    .listed_at = 21,
    .display_name = "OpenRouter",
    .default_endpoint = config::kOpenRouterBaseUrl,
    .default_model = "openai/gpt-4o-mini",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "OpenRouter",
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  apply_reasoning_options(body);
                  openrouter_provider_routing(body, call.request.openrouter_route);
                },
        },
    .request_params = [](nlohmann::json& body, std::string_view) { apply_reasoning_options(body); },
    .answer_strips_thinking = true,
};

}  // namespace orvane::ai::providers
