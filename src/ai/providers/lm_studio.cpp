// An LM Studio server, by default on this machine: the model's thinking off
// and a key only when one is given.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider lm_studio{
    .id = "lm_studio",
    .listed_at = 23,
    .display_name = "LM Studio",
    .default_endpoint = config::kLmStudioBaseUrl,
    .default_model = "",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "LM Studio",
            .shape_body = [](nlohmann::json& body, const ProviderCall&) { body["think"] = false; },
        },
    .request_params = [](nlohmann::json& body, std::string_view) { body["think"] = false; },
    .answer_strips_thinking = true,
    .local_server = true,
};

}  // namespace orvane::ai::providers
