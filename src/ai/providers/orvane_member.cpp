// The maker's member service, reached with the account's login token; its
// voice-input organiser builds the prompt itself.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider orvane_member{
    .kind = CorrectorProvider::OrvaneMember,
    .id = "orvane_member",
    .default_endpoint = config::kAccountApiBaseUrl,
    .default_model = "orvane-pro",
    .credential = CredentialRule::login_token,
};

}  // namespace orvane::ai::providers
