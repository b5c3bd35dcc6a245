// Volcengine Ark through Chat Completions, with minimal reasoning and the
// fast service tier when the settings ask for it.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider volcengine{
    .id = "volcengine",
    .listed_at = 4,
    .display_name = "火山引擎",
    .default_endpoint = config::kVolcengineArkBaseUrl,
    .default_model = "doubao-seed-2-0-lite-260428",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "Volcengine",
            .shape_body = [](nlohmann::json& body,
                             const ProviderCall& call) { volcengine.request_params(body, call.request.model); },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params =
        [](nlohmann::json& body, std::string_view) {
          body["reasoning_effort"] = "minimal";
          if (const auto limit = body.find("max_tokens"); limit != body.end()) {
            nlohmann::json value = std::move(*limit);
            body.erase("max_tokens");
            body["max_output_tokens"] = std::move(value);
          }
        },
    // The Doubao family with hyphenated versions here, dotted on the coding plan.
    .long_output_model =
        [](std::string_view model) {
          return model.starts_with("doubao-seed-2-0-") || model.starts_with("doubao-seed-2-1-");
        },
    .sends_service_tier = true,
};

}  // namespace orvane::ai::providers
