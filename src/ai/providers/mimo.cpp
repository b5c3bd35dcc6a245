// Xiaomi MiMo, with its pay-as-you-go and token-plan hosts: plain messages,
// thinking off, and the tool offered rather than forced.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider mimo{
    .id = "mimo",
    .listed_at = 12,
    .display_name = "小米 MiMo",
    .default_endpoint = config::kMimoBaseUrl,
    .default_model = "mimo-v2.5",
    .correction =
        {
            .log_label = "MiMo",
            .messages = MessageForm::plain,
            .tool_choice = ToolChoice::automatic,
            .shape_body = [](nlohmann::json& body, const ProviderCall&) { disable_thinking(body); },
        },
    .request_params = [](nlohmann::json& body, std::string_view) { disable_thinking(body); },
    .long_output_model = [](std::string_view model) { return model == "mimo-v2.5" || model.starts_with("mimo-v2.5-"); },
};

// The same service on the token plan's host.
extern const LanguageModelProvider mimo_token_plan{
    .id = "mimo_token_plan",
    .listed_at = 13,
    .display_name = "小米 MiMo Token Plan",
    .default_endpoint = config::kMimoTokenPlanBaseUrl,
    .default_model = "mimo-v2.5",
    .correction = mimo.correction,
    .request_params = mimo.request_params,
    .long_output_model = mimo.long_output_model,
};

}  // namespace orvane::ai::providers
