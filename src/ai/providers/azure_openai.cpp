// Azure OpenAI: a correction goes to a model deployment, the model naming the
// deployment and the API version in the query.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "net/url_escape.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider azure_openai{
    .id = "azure_openai",
    .listed_at = 20,
    .display_name = "Azure OpenAI",
    .default_model = "gpt-4o-mini",
    .correction =
        {
            .log_label = "Azure OpenAI",
            .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
              if (!request.endpoint) return "Missing Azure OpenAI Endpoint";
              return std::nullopt;
            },
            // The model and the version are escaped: a blank or a "?" in a
            // setting must not change where the request goes.
            .url =
                [](const CorrectionRequest& request) {
                  return fmt::format("{}/openai/deployments/{}/chat/completions?api-version={}",
                                     without_trailing_slashes(*request.endpoint),
                                     net::escape_url_component(request.model),
                                     net::escape_url_component(request.api_version.value_or("2024-12-01-preview")));
                },
            .shape_body = [](nlohmann::json& body, const ProviderCall&) { body.erase("model"); },
            .request_line =
                [](const CorrectionRequest& request, std::string_view url, bool use_function_call) {
                  return fmt::format("[AI] Azure OpenAI request to {} with deployment {}, function_call={}", url,
                                     request.model, use_function_call);
                },
            .auth_headers = [](const CorrectionRequest& request, std::string_view) -> net::HttpHeaders {
              return {{"api-key", *request.api_key}};
            },
        },
};

}  // namespace orvane::ai::providers
