// Zhipu (BigModel open platform).
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider zhipu{
    .kind = CorrectorProvider::Zhipu,
    .id = "zhipu",
    .default_endpoint = config::kZhipuBaseUrl,
    .default_model = "glm-5.2",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
