// Alibaba Qwen in its OpenAI-compatible mode; Qwen 3 models run with their
// thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

const StandardCall kQwenCall{
    .log_label = "Qwen",
    .message_label = "Qwen",
    .missing_setting = requires_api_key<kQwenCall>,
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, qwen)) + "/chat/completions"; },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          if (call.request.model.find("qwen3") != std::string::npos) body["enable_thinking"] = false;
          return body;
        },
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider qwen{
    .kind = CorrectorProvider::Qwen,
    .id = "qwen",
    .default_endpoint = config::kQwenBaseUrl,
    .default_model = "qwen3.6-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kQwenCall, qwen>,
};

}  // namespace orvane::ai::providers
