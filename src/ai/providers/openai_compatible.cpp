// Any OpenAI-compatible service: "openai_compatible", "xai", "stepfun",
// "ark_coding" and the user's own providers.
#include "ai/providers/provider_entries.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

// The service is told apart by its base URL, so the Ark plans and StepFun
// keep their direct route whichever id named them.
std::string client_by_base(const CorrectionRequest& request) {
  return infer_compatible_provider_kind(request.endpoint.value_or(std::string(config::kOpenAiCompatiblePlaceholderUrl)));
}

}  // namespace

const LanguageModelProvider openai_compatible{
    .kind = CorrectorProvider::OpenAiCompatible,
    .id = "openai_compatible",
    .default_endpoint = config::kOpenAiCompatiblePlaceholderUrl,
    .default_model = "llama-3.3-70b-versatile",
    .credential = CredentialRule::optional_api_key,
    .strips_thinking = true,
    .client_id = client_by_base,
};

}  // namespace orvane::ai::providers
