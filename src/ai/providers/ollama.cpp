// A local Ollama server.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider ollama{
    .kind = CorrectorProvider::Ollama,
    .id = "ollama",
    .default_endpoint = config::kOllamaBaseUrl,
    .default_model = "llama3.2",
    .credential = CredentialRule::none,
    .strips_thinking = true,
};

}  // namespace orvane::ai::providers
