// Xiaomi MiMo, with its pay-as-you-go and token-plan hosts.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider mimo{
    .kind = CorrectorProvider::Mimo,
    .id = "mimo",
    .default_endpoint = config::kMimoBaseUrl,
    .default_model = "mimo-v2.5",
};

const LanguageModelProvider mimo_token_plan{
    .kind = CorrectorProvider::MimoTokenPlan,
    .id = "mimo_token_plan",
    .default_endpoint = config::kMimoTokenPlanBaseUrl,
    .default_model = "mimo-v2.5",
};

}  // namespace orvane::ai::providers
