// An LM Studio server, by default on this machine: the forced-tool call with
// the model's thinking off and a key only when one is given.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

const StandardCall kLmStudioCall{
    .log_label = "LM Studio",
    .message_label = "LM Studio",
    // Joined once: an endpoint entered with the path, or with a "/" after
    // it, must not get a second one.
    .url = [](const CorrectionRequest& request) { return chat_completions_url(base_url(request, lm_studio)); },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          body["think"] = false;
          return body;
        },
};

}  // namespace

const LanguageModelProvider lm_studio{
    .kind = CorrectorProvider::LmStudio,
    .id = "lm_studio",
    .default_endpoint = config::kLmStudioBaseUrl,
    .default_model = "",
    .credential = CredentialRule::none,
    .strips_thinking = true,
    .correct = standard_correction<kLmStudioCall, lm_studio>,
};

}  // namespace orvane::ai::providers
