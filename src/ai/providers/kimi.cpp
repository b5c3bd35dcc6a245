// Kimi (Moonshot).
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider kimi{
    .kind = CorrectorProvider::Kimi,
    .id = "kimi",
    .default_endpoint = config::kKimiBaseUrl,
    .default_model = "kimi-k2.6",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
