// Qwen (DashScope in its OpenAI-compatible mode).
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider qwen{
    .kind = CorrectorProvider::Qwen,
    .id = "qwen",
    .default_endpoint = config::kQwenBaseUrl,
    .default_model = "qwen3.6-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
