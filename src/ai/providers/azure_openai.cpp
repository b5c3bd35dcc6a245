// Azure OpenAI deployments (the user gives the endpoint).
#include "ai/providers/provider_entries.h"

namespace orvane::ai::providers {

const LanguageModelProvider azure_openai{
    .kind = CorrectorProvider::AzureOpenAi,
    .id = "azure_openai",
    .default_endpoint = {},
    .default_model = "gpt-4o-mini",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
};

}  // namespace orvane::ai::providers
