// OpenAI through the Responses API.
#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider openai{
    .id = "openai",
    .listed_at = 18,
    .display_name = "OpenAI",
    .default_endpoint = config::kOpenAiBaseUrl,
    .default_model = "gpt-5.4-mini",
    .correction = {.log_label = "OpenAI", .logs_payload = true, .logs_reply = true},
    .wire = WireFormat::responses,
};

}  // namespace orvane::ai::providers
