// Any OpenAI-compatible service: "openai_compatible", "xai", "stepfun",
// "ark_coding" and the user's own providers all correct as
// "openai_compatible". The service is told apart by its base URL, so the Ark
// plans and StepFun keep their direct route and their reasoning effort
// whichever id named them; on the model wire each id keeps its own rules.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_ids.h"
#include "config/ai/provider_settings.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider openai_compatible{
    .id = "openai_compatible",
    .listed_at = 24,
    .display_name = "OpenAI 兼容",
    .default_endpoint = config::kOpenAiCompatiblePlaceholderUrl,
    .default_model = "llama-3.3-70b-versatile",
    .strips_thinking = true,
    .client_id = [](const CorrectionRequest& request) {
      return infer_compatible_provider_kind(base_url(request, openai_compatible));
    },
    .correction =
        {
            .log_label = "OpenAICompatible",
            .message_label = "OpenAI Compatible",
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  compatible_reasoning_effort(body, base_url(call.request, openai_compatible),
                                              call.request.reasoning_effort);
                },
            .logs_payload = true,
            .logs_reply = true,
        },
    .answer_strips_thinking = true,
};

extern const LanguageModelProvider xai{
    .id = "xai",
    .listed_at = 19,
    .display_name = "xAI (Grok)",
    .corrects_as = &openai_compatible,
    .request_params =
        [](nlohmann::json& body, std::string_view model) {
          if (auto effort = config::default_reasoning_effort_for_model(model)) body["reasoning_effort"] = *effort;
        },
    .answer_strips_thinking = true,
};

extern const LanguageModelProvider stepfun{
    .id = "stepfun",
    .listed_at = 15,
    .display_name = "阶跃星辰",
    .corrects_as = &openai_compatible,
};

extern const LanguageModelProvider ark_coding{
    .id = "ark_coding",
    .listed_at = 14,
    .corrects_as = &openai_compatible,
    .request_params = [](nlohmann::json& body, std::string_view) { body["reasoning_effort"] = "minimal"; },
    .long_output_model =
        [](std::string_view model) {
          return model.starts_with("doubao-seed-2.0-") || model.starts_with("doubao-seed-2.1-");
        },
};

// The user's own providers (entries of `custom_providers`).
extern const LanguageModelProvider custom_provider{
    .id = config::custom_provider_id_prefix,
    .display_name = "自定义服务商",
    .id_is_prefix = true,
    .corrects_as = &openai_compatible,
};

}  // namespace orvane::ai::providers
