// Anthropic Claude through the Messages API: the system prompt in its own
// member, the tool in Anthropic's form with an input schema.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

json claude_body(const ProviderCall& call) {
  json body = {
      {"model", call.request.model},
      {"system", call.system_prompt},
      {"messages", json::array({{{"role", "user"}, {"content", call.user_message}}})},
      {"temperature", static_cast<double>(call.temperature)},
      {"max_tokens", call.max_output_tokens},
  };
  if (call.use_function_call) {
    const json function = correction_tool_function();
    body["tools"] = json::array({{{"name", function["name"]},
                                  {"description", function["description"]},
                                  {"input_schema", function["parameters"]}}});
    body["tool_choice"] = {{"type", "tool"}, {"name", kCorrectionToolName}};
  }
  return body;
}

const StandardCall kClaudeCall{
    .log_label = "Claude",
    .message_label = "Claude",
    .missing_setting = requires_api_key<kClaudeCall>,
    .url = [](const CorrectionRequest& request) { return std::string(base_url(request, claude)) + "/messages"; },
    .body = claude_body,
    .request_line =
        [](const CorrectionRequest& request, std::string_view url, bool use_function_call) {
          return fmt::format("[AI] Claude request to {} with model {}, tool_use={}", url, request.model,
                             use_function_call);
        },
    .auth_headers = [](const CorrectionRequest& request, std::string_view) -> net::HttpHeaders {
      return {{"x-api-key", *request.api_key}, {"anthropic-version", "2023-06-01"}};
    },
    .parse = parse_anthropic_correction_response,
    .usage = parse_anthropic_usage,
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider claude{
    .kind = CorrectorProvider::Claude,
    .id = "claude",
    .default_endpoint = config::kClaudeBaseUrl,
    .default_model = "claude-sonnet-4-6",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kClaudeCall, claude>,
};

}  // namespace orvane::ai::providers
