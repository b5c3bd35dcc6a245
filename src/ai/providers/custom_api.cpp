// The custom API: the standard call to the full chat-completions address
// the user entered.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"

namespace orvane::ai::providers {

namespace {

const StandardCall kCustomApiCall{
    .log_label = "Custom API",
    .message_label = "Custom API",
    .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
      if (!request.endpoint) return "Missing Custom API URL";
      return std::nullopt;
    },
    .url = [](const CorrectionRequest& request) { return std::string(without_trailing_slashes(*request.endpoint)); },
    .body = [](const ProviderCall& call) { return chat_completions_body(call, MessageForm::parts, ToolChoice::forced); },
};

}  // namespace

const LanguageModelProvider custom_api{
    .kind = CorrectorProvider::CustomApi,
    .id = "custom_api",
    .default_endpoint = {},
    .default_model = {},
    .credential = CredentialRule::optional_api_key,
    .strips_thinking = true,
    .correct = standard_correction<kCustomApiCall, custom_api>,
};

}  // namespace orvane::ai::providers
