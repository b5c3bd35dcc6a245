// DeepSeek: the forced-tool call with the thinking mode switched off for
// every model; it takes no image parts.
#include <nlohmann/json.hpp>

#include "ai/log_target.h"
#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"
#include "log/log.h"

namespace orvane::ai::providers {

// Switches thinking off at two hooks, both whatever the model: shape_body, which correction_body
// runs on a built correction body, and request_params, which ignores its string argument. The
// long-output test compares whole names, so "deepseek-v4-pro" matches but "deepseek-v4-pro-x" does
// not.
extern const LanguageModelProvider deepseek{
    .id = "deepseek",
    .listed_at = 6,
    .display_name = "DeepSeek",
    .default_endpoint = config::kDeepSeekBaseUrl,
    .default_model = "deepseek-v4-flash",
    .correction =
        {
            .log_label = "DeepSeek",
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  // Edits the body in place, with or without the correction tool in it; the model
                  // name is used only for the log.
                  disable_thinking(body);
                  log::debug(kLogTarget, "[AI] DeepSeek thinking mode disabled for model: {}", call.request.model);
                },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params = [](nlohmann::json& body, std::string_view) { disable_thinking(body); },
    .long_output_model = [](std::string_view model) { return model == "deepseek-v4-pro" || model == "deepseek-v4-flash"; },
    .takes_images = false,
    .deepseek_tool_turns = true,
};

}  // namespace orvane::ai::providers
