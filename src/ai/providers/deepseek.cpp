// DeepSeek: the forced-tool call with the thinking mode switched off for
// every model.
#include <nlohmann/json.hpp>

#include "ai/log_target.h"
#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"
#include "log/log.h"

namespace orvane::ai::providers {

namespace {

const StandardCall kDeepseekCall{
    .log_label = "DeepSeek",
    .message_label = "DeepSeek",
    .missing_setting = requires_api_key<kDeepseekCall>,
    // Joined once: an endpoint entered with the path, or with a "/" after
    // it, must not get a second one.
    .url = [](const CorrectionRequest& request) { return chat_completions_url(base_url(request, deepseek)); },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          disable_thinking(body);
          log::debug(kLogTarget, "[AI] DeepSeek thinking mode disabled for model: {}", call.request.model);
          return body;
        },
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider deepseek{
    .kind = CorrectorProvider::DeepSeek,
    .id = "deepseek",
    .default_endpoint = config::kDeepSeekBaseUrl,
    .default_model = "deepseek-v4-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kDeepseekCall, deepseek>,
};

}  // namespace orvane::ai::providers
