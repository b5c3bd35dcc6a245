// DeepSeek.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider deepseek{
    .kind = CorrectorProvider::DeepSeek,
    .id = "deepseek",
    .default_endpoint = config::kDeepSeekBaseUrl,
    .default_model = "deepseek-v4-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
