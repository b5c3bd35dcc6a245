// Google Gemini (generateContent).
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider gemini{
    .kind = CorrectorProvider::Gemini,
    .id = "gemini",
    .default_endpoint = config::kGeminiBaseUrl,
    .default_model = "gemini-3.5-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
