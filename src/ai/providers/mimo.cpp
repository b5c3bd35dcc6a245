// Xiaomi MiMo, with its pay-as-you-go and token-plan hosts: plain messages,
// thinking off, and the tool offered rather than forced.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

nlohmann::json mimo_body(const ProviderCall& call) {
  nlohmann::json body = chat_completions_body(call, MessageForm::plain, ToolChoice::automatic);
  body["thinking"] = {{"type", "disabled"}};
  return body;
}

// Each id falls back on its own host.
std::string mimo_url(const CorrectionRequest& request) {
  return std::string(base_url(request, language_model_provider(request.provider))) + "/chat/completions";
}

const StandardCall kMimoCall{
    .log_label = "MiMo",
    .message_label = "MiMo",
    .missing_setting = requires_api_key<kMimoCall>,
    .url = mimo_url,
    .body = mimo_body,
};

}  // namespace

const LanguageModelProvider mimo{
    .kind = CorrectorProvider::Mimo,
    .id = "mimo",
    .default_endpoint = config::kMimoBaseUrl,
    .default_model = "mimo-v2.5",
    .correct = standard_correction<kMimoCall, mimo>,
};

const LanguageModelProvider mimo_token_plan{
    .kind = CorrectorProvider::MimoTokenPlan,
    .id = "mimo_token_plan",
    .default_endpoint = config::kMimoTokenPlanBaseUrl,
    .default_model = "mimo-v2.5",
    .correct = standard_correction<kMimoCall, mimo_token_plan>,
};

}  // namespace orvane::ai::providers
