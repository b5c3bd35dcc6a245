// SiliconFlow: a correction runs with the model's thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

// Corrections send the switch for every model, with no look at its name. There is no
// request_params, so the model wire adds nothing, and only correction answers have their thinking
// stripped.
extern const LanguageModelProvider siliconflow{
    .id = "siliconflow",
    .listed_at = 11,
    .display_name = "硅基流动",
    .default_endpoint = config::kSiliconFlowBaseUrl,
    .default_model = "deepseek-ai/DeepSeek-V3.2",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "SiliconFlow",
            .shape_body = [](nlohmann::json& body, const ProviderCall&) { body["enable_thinking"] = false; },
        },
};

}  // namespace orvane::ai::providers
