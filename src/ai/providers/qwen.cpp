// Alibaba Qwen in its OpenAI-compatible mode; Qwen 3 models run with their
// thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

// The correction hook calls the entry's own request_params, so corrections and the model wire send
// the same switch. Naming qwen inside its own initializer works because the lambda body runs only
// when a call is made.
extern const LanguageModelProvider qwen{
    .id = "qwen",
    .listed_at = 7,
    .display_name = "通义千问",
    .default_endpoint = config::kQwenBaseUrl,
    .default_model = "qwen3.6-flash",
    .correction =
        {
            .log_label = "Qwen",
            .shape_body = [](nlohmann::json& body,
                             const ProviderCall& call) { qwen.request_params(body, call.request.model); },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params =
        [](nlohmann::json& body, std::string_view model) {
          // Matches anywhere in the id, in lower case only; other models get no such field at all.
          if (model.find("qwen3") != std::string_view::npos) body["enable_thinking"] = false;
        },
    .long_output_model = [](std::string_view model) { return model.starts_with("qwen3.6-") || model.starts_with("qwen3.7-"); },
};

}  // namespace orvane::ai::providers
