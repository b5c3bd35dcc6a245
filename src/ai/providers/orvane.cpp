// The maker's model service with a personal API key.
#include "ai/providers/provider_entries.h"

namespace orvane::ai::providers {

const LanguageModelProvider orvane{
    .kind = CorrectorProvider::Orvane,
    .id = "orvane",
    .default_endpoint = {},
    .default_model = "",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
