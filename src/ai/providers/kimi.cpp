// Moonshot Kimi; the K2.5 and K2.6 models run at temperature 0.6 with their
// thinking switched off.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider kimi{
    .id = "kimi",
    .listed_at = 8,
    .display_name = "Kimi",
    .default_endpoint = config::kKimiBaseUrl,
    .default_model = "kimi-k2.6",
    .correction =
        {
            .log_label = "Kimi",
            // A correction sends the temperature as the 32-bit number it is.
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  if (!is_kimi_k2_thinking_model(call.request.model)) return;
                  body["temperature"] = static_cast<double>(0.6f);
                  body["thinking"] = {{"type", "disabled"}};
                },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params =
        [](nlohmann::json& body, std::string_view model) {
          if (!is_kimi_k2_thinking_model(model)) return;
          disable_thinking(body);
          body["temperature"] = 0.6;
        },
    .long_output_model = [](std::string_view model) { return model == "kimi-k2.6"; },
};

}  // namespace orvane::ai::providers
