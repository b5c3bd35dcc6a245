// Zhipu GLM: plain messages, thinking off, the tool offered rather than
// forced, no output limit, and the temperature rounded to one decimal.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

// The exact value of the 32-bit number rounded to a tenth (a tie to the even
// digit, as printf rounds), read back: 0.1f is sent as 0.1, 0.15f as 0.2.
nlohmann::json rounded_temperature(float temperature) {
  if (!std::isfinite(temperature)) return nullptr;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(temperature));
  return std::strtod(text, nullptr);
}

nlohmann::json zhipu_body(const ProviderCall& call) {
  nlohmann::json body = chat_completions_body(call, MessageForm::plain, ToolChoice::automatic);
  body.erase("max_tokens");
  body["temperature"] = rounded_temperature(call.temperature);
  body["thinking"] = {{"type", "disabled"}};
  return body;
}

const StandardCall kZhipuCall{
    .log_label = "Zhipu",
    .message_label = "Zhipu",
    .missing_setting = requires_api_key<kZhipuCall>,
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, zhipu)) + "/chat/completions"; },
    .body = zhipu_body,
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider zhipu{
    .kind = CorrectorProvider::Zhipu,
    .id = "zhipu",
    .default_endpoint = config::kZhipuBaseUrl,
    .default_model = "glm-5.2",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kZhipuCall, zhipu>,
};

}  // namespace orvane::ai::providers
