// The custom API: a correction goes to the full chat-completions address the
// user entered.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider custom_api{
    .id = "custom_api",
    .listed_at = 25,
    .display_name = "自定义 API",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "Custom API",
            .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
              if (!request.endpoint) return "Missing Custom API URL";
              return std::nullopt;
            },
            .url = [](const CorrectionRequest& request) { return std::string(without_trailing_slashes(*request.endpoint)); },
        },
    .answer_strips_thinking = true,
};

}  // namespace orvane::ai::providers
