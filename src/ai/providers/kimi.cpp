// Moonshot Kimi: the standard call; the K2.5 and K2.6 models run at
// temperature 0.6 with their thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

nlohmann::json kimi_body(const ProviderCall& call) {
  nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
  if (is_kimi_k2_thinking_model(call.request.model)) {
    body["temperature"] = static_cast<double>(0.6f);
    body["thinking"] = {{"type", "disabled"}};
  }
  return body;
}

const StandardCall kKimiCall{
    .log_label = "Kimi",
    .message_label = "Kimi",
    .missing_setting = requires_api_key<kKimiCall>,
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, kimi)) + "/chat/completions"; },
    .body = kimi_body,
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider kimi{
    .kind = CorrectorProvider::Kimi,
    .id = "kimi",
    .default_endpoint = config::kKimiBaseUrl,
    .default_model = "kimi-k2.6",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kKimiCall, kimi>,
};

}  // namespace orvane::ai::providers
