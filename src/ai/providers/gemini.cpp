// Google Gemini through generateContent: the model and the key in the URL.
// The key is escaped into the query and kept out of every log line and
// error text.
#include <fmt/format.h>

#include "ai/providers/provider_registry.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider gemini{
    .id = "gemini",
    .listed_at = 16,
    .display_name = "Gemini",
    .default_endpoint = config::kGeminiBaseUrl,
    .default_model = "gemini-3.5-flash",
    .correction =
        {
            .log_label = "Gemini",
            .request_line =
                [](const CorrectionRequest& request, std::string_view, bool use_function_call) {
                  return fmt::format("[AI] Gemini request to {} with model {}, function_call={}",
                                     base_url(request, gemini), request.model, use_function_call);
                },
            .logs_payload = true,
            .logs_reply = true,
            .url_carries_key = true,
        },
    .wire = WireFormat::gemini,
};

}  // namespace orvane::ai::providers
