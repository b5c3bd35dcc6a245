// Anthropic Claude through the Messages API.
#include <fmt/format.h>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

// Describes Claude as a table entry whose wire value sends correction_body to anthropic_body. With
// no shape_body hook set here, the Messages body goes on as that builder made it.
extern const LanguageModelProvider claude{
    .id = "claude",
    .listed_at = 17,
    .display_name = "Claude",
    .default_endpoint = config::kClaudeBaseUrl,
    .default_model = "claude-sonnet-4-6",
    .correction =
        {
            .log_label = "Claude",
            .request_line =
                [](const CorrectionRequest& request, std::string_view url, bool use_function_call) {
                  // The URL is logged as passed in; Gemini's entry, which sets url_carries_key,
                  // logs its base URL instead.
                  return fmt::format("[AI] Claude request to {} with model {}, tool_use={}", url, request.model,
                                     use_function_call);
                },
            .logs_payload = true,
            .logs_reply = true,
        },
    .wire = WireFormat::anthropic,
};

}  // namespace orvane::ai::providers
