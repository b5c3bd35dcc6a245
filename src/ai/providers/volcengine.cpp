// Volcengine Ark through Chat Completions, with minimal reasoning and the
// fast service tier when the settings ask for it.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"
#include "core/text.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

json volcengine_body(const ProviderCall& call) {
  json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
  body.erase("max_tokens");
  body["max_output_tokens"] = call.max_output_tokens;
  body["reasoning_effort"] = "minimal";
  if (call.request.service_tier && core::trim_white_space(*call.request.service_tier) == "fast")
    body["service_tier"] = "fast";
  return body;
}

const StandardCall kVolcengineCall{
    .log_label = "Volcengine",
    .message_label = "Volcengine",
    .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
      if (!request.api_key) return "Missing Volcengine API Key";
      return std::nullopt;
    },
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, volcengine)) + "/chat/completions"; },
    .body = volcengine_body,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider volcengine{
    .kind = CorrectorProvider::Volcengine,
    .id = "volcengine",
    .default_endpoint = config::kVolcengineArkBaseUrl,
    .default_model = "doubao-seed-2-0-lite-260428",
    .strips_thinking = true,
    .correct = standard_correction<kVolcengineCall, volcengine>,
};

}  // namespace orvane::ai::providers
