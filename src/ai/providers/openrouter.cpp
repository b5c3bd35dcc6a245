// OpenRouter: the standard call with the reasoning options of the model and
// the upstream route the settings prefer for it.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

nlohmann::json openrouter_body(const ProviderCall& call) {
  nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
  apply_reasoning_options(body);
  openrouter_provider_routing(body, call.request.openrouter_route);
  return body;
}

const StandardCall kOpenrouterCall{
    .log_label = "OpenRouter",
    .message_label = "OpenRouter",
    .missing_setting = requires_api_key<kOpenrouterCall>,
    .url =
        [](const CorrectionRequest& request) {
          return std::string(without_trailing_slashes(base_url(request, openrouter))) + "/chat/completions";
        },
    .body = openrouter_body,
};

}  // namespace

const LanguageModelProvider openrouter{
    .kind = CorrectorProvider::OpenRouter,
    .id = "openrouter",
    .default_endpoint = config::kOpenRouterBaseUrl,
    .default_model = "openai/gpt-4o-mini",
    .credential = CredentialRule::api_key,
    .strips_thinking = true,
    .correct = standard_correction<kOpenrouterCall, openrouter>,
};

}  // namespace orvane::ai::providers
