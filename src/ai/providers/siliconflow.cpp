// SiliconFlow.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider siliconflow{
    .kind = CorrectorProvider::SiliconFlow,
    .id = "siliconflow",
    .default_endpoint = config::kSiliconFlowBaseUrl,
    .default_model = "deepseek-ai/DeepSeek-V3.2",
    .credential = CredentialRule::optional_api_key,
    .strips_thinking = true,
};

}  // namespace orvane::ai::providers
