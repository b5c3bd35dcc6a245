// Zhipu GLM: plain messages, thinking off, the tool offered rather than
// forced; a correction has no output limit and its temperature rounded to
// one decimal.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider zhipu{
    .id = "zhipu",
    .listed_at = 5,
    .display_name = "智谱",
    .default_endpoint = config::kZhipuBaseUrl,
    .default_model = "glm-5.2",
    .correction =
        {
            .log_label = "Zhipu",
            .messages = MessageForm::plain,
            .tool_choice = ToolChoice::automatic,
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  body.erase("max_tokens");
                  // The exact value of the 32-bit number rounded to a tenth (a
                  // tie to the even digit, as printf rounds), read back: 0.1f
                  // is sent as 0.1, 0.15f as 0.2.
                  if (std::isfinite(call.temperature)) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(call.temperature));
                    body["temperature"] = std::strtod(text, nullptr);
                  } else {
                    body["temperature"] = nullptr;
                  }
                  disable_thinking(body);
                },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params = [](nlohmann::json& body, std::string_view) { disable_thinking(body); },
    .long_output_model =
        [](std::string_view model) {
          return model == "glm-5" || model == "glm-4.7" || model.starts_with("glm-5.") || model.starts_with("glm-5-");
        },
};

}  // namespace orvane::ai::providers
