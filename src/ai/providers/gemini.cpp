// Google Gemini through generateContent: the model and the key in the URL,
// the generation settings by model, the tool as a forced function
// declaration. The key is escaped into the query and kept out of every log
// line and error text.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"
#include "net/url_escape.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

json text_parts(std::string_view text) { return json::array({{{"text", text}}}); }

json gemini_body(const ProviderCall& call) {
  const std::string& model = call.request.model;
  json body = {
      {"contents", json::array({{{"role", "user"}, {"parts", text_parts(call.user_message)}}})},
      {"systemInstruction", {{"parts", text_parts(call.system_prompt)}}},
      {"generationConfig",
       {{"temperature", gemini_temperature_for_model(model, static_cast<double>(call.temperature))},
        {"maxOutputTokens", gemini_min_output_tokens(model, call.max_output_tokens)},
        {"thinkingConfig", gemini_thinking_config(model)}}},
  };
  if (call.use_function_call) {
    body["tools"] = json::array({{{"functionDeclarations", json::array({correction_tool_function()})}}});
    body["toolConfig"] = {
        {"functionCallingConfig", {{"mode", "ANY"}, {"allowedFunctionNames", json::array({kCorrectionToolName})}}}};
  }
  return body;
}

const StandardCall kGeminiCall{
    .log_label = "Gemini",
    .message_label = "Gemini",
    .missing_setting = requires_api_key<kGeminiCall>,
    .url =
        [](const CorrectionRequest& request) {
          return fmt::format("{}/models/{}:generateContent?key={}", base_url(request, gemini),
                             net::escape_url_component(request.model), net::escape_url_component(*request.api_key));
        },
    .body = gemini_body,
    .request_line =
        [](const CorrectionRequest& request, std::string_view, bool use_function_call) {
          return fmt::format("[AI] Gemini request to {} with model {}, function_call={}", base_url(request, gemini),
                             request.model, use_function_call);
        },
    .auth_headers = [](const CorrectionRequest&, std::string_view) { return net::HttpHeaders{}; },
    .parse = parse_gemini_correction_response,
    .usage = parse_gemini_usage,
    .logs_payload = true,
    .logs_reply = true,
    .url_carries_key = true,
};

}  // namespace

const LanguageModelProvider gemini{
    .kind = CorrectorProvider::Gemini,
    .id = "gemini",
    .default_endpoint = config::kGeminiBaseUrl,
    .default_model = "gemini-3.5-flash",
    .credential = CredentialRule::api_key,
    .strips_thinking = false,
    .correct = standard_correction<kGeminiCall, gemini>,
};

}  // namespace orvane::ai::providers
