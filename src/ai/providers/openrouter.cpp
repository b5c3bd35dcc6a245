// OpenRouter.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider openrouter{
    .kind = CorrectorProvider::OpenRouter,
    .id = "openrouter",
    .default_endpoint = config::kOpenRouterBaseUrl,
    .default_model = "openai/gpt-4o-mini",
    .credential = CredentialRule::api_key,
    .strips_thinking = true,
};

}  // namespace orvane::ai::providers
