// A local LM Studio server.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider lm_studio{
    .kind = CorrectorProvider::LmStudio,
    .id = "lm_studio",
    .default_endpoint = config::kLmStudioBaseUrl,
    .default_model = "",
    .credential = CredentialRule::none,
    .strips_thinking = true,
};

}  // namespace orvane::ai::providers
