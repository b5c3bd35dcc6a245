// Any OpenAI-compatible service: "openai_compatible", "xai", "stepfun",
// "ark_coding" and the user's own providers. The service is told apart by its
// base URL, so the Ark plans and StepFun keep their direct route and their
// reasoning effort whichever id named them.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

std::string_view compatible_base(const CorrectionRequest& request) { return base_url(request, openai_compatible); }

std::string client_by_base(const CorrectionRequest& request) {
  return infer_compatible_provider_kind(compatible_base(request));
}

const StandardCall kOpenaiCompatibleCall{
    .log_label = "OpenAICompatible",
    .message_label = "OpenAI Compatible",
    .url = [](const CorrectionRequest& request) { return chat_completions_url(compatible_base(request)); },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          compatible_reasoning_effort(body, compatible_base(call.request), call.request.reasoning_effort);
          return body;
        },
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider openai_compatible{
    .kind = CorrectorProvider::OpenAiCompatible,
    .id = "openai_compatible",
    .default_endpoint = config::kOpenAiCompatiblePlaceholderUrl,
    .default_model = "llama-3.3-70b-versatile",
    .credential = CredentialRule::optional_api_key,
    .strips_thinking = true,
    .client_id = client_by_base,
    .correct = standard_correction<kOpenaiCompatibleCall, openai_compatible>,
};

}  // namespace orvane::ai::providers
