// Azure OpenAI: the standard call to a model deployment, the model naming
// the deployment and the API version in the query.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "net/url_escape.h"

namespace orvane::ai::providers {

namespace {

constexpr std::string_view kDefaultApiVersion = "2024-12-01-preview";

const StandardCall kAzureOpenaiCall{
    .log_label = "Azure OpenAI",
    .message_label = "Azure OpenAI",
    .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
      if (auto missing = requires_api_key<kAzureOpenaiCall>(request)) return missing;
      if (!request.endpoint) return "Missing Azure OpenAI Endpoint";
      return std::nullopt;
    },
    // The model and the version are escaped: a blank or a "?" in a setting
    // must not change where the request goes.
    .url =
        [](const CorrectionRequest& request) {
          return fmt::format("{}/openai/deployments/{}/chat/completions?api-version={}",
                             without_trailing_slashes(*request.endpoint), net::escape_url_component(request.model),
                             net::escape_url_component(request.api_version.value_or(std::string(kDefaultApiVersion))));
        },
    .body =
        [](const ProviderCall& call) {
          nlohmann::json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          body.erase("model");
          return body;
        },
    .request_line =
        [](const CorrectionRequest& request, std::string_view url, bool use_function_call) {
          return fmt::format("[AI] Azure OpenAI request to {} with deployment {}, function_call={}", url,
                             request.model, use_function_call);
        },
    .auth_headers = [](const CorrectionRequest& request, std::string_view) -> net::HttpHeaders {
      return {{"api-key", *request.api_key}};
    },
};

}  // namespace

const LanguageModelProvider azure_openai{
    .kind = CorrectorProvider::AzureOpenAi,
    .id = "azure_openai",
    .default_endpoint = {},
    .default_model = "gpt-4o-mini",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kAzureOpenaiCall, azure_openai>,
};

}  // namespace orvane::ai::providers
