// Anthropic Claude (Messages).
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider claude{
    .kind = CorrectorProvider::Claude,
    .id = "claude",
    .default_endpoint = config::kClaudeBaseUrl,
    .default_model = "claude-sonnet-4-6",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
