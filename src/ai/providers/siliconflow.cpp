// SiliconFlow: the standard call with the model's thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

const StandardCall kSiliconflowCall{
    .log_label = "SiliconFlow",
    .message_label = "SiliconFlow",
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, siliconflow)) + "/chat/completions"; },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          body["enable_thinking"] = false;
          return body;
        },
};

}  // namespace

const LanguageModelProvider siliconflow{
    .kind = CorrectorProvider::SiliconFlow,
    .id = "siliconflow",
    .default_endpoint = config::kSiliconFlowBaseUrl,
    .default_model = "deepseek-ai/DeepSeek-V3.2",
    .credential = CredentialRule::optional_api_key,
    .strips_thinking = true,
    .correct = standard_correction<kSiliconflowCall, siliconflow>,
};

}  // namespace orvane::ai::providers
