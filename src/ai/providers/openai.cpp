// OpenAI through the Responses API: the system prompt as instructions, the
// user message as the one input message, the tool in the flat form.
#include <nlohmann/json.hpp>

#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

json responses_body(const ProviderCall& call) {
  const std::string& model = call.request.model;
  json body = {
      {"model", model},
      {"instructions", call.system_prompt},
      {"input", json::array({{{"type", "message"},
                              {"role", "user"},
                              {"content", json::array({{{"type", "input_text"}, {"text", call.user_message}}})}}})},
      {"max_output_tokens", call.max_output_tokens},
      {"store", false},
  };
  build_responses_options(body, model, static_cast<double>(call.temperature),
                          responses_reasoning_effort_for_model(model));
  if (call.use_function_call) {
    json tool = correction_tool_function();
    tool["type"] = "function";
    body["tools"] = json::array({std::move(tool)});
    body["tool_choice"] = {{"type", "function"}, {"name", kCorrectionToolName}};
  }
  return body;
}

const StandardCall kOpenaiCall{
    .log_label = "OpenAI",
    .message_label = "OpenAI",
    .missing_setting = [](const CorrectionRequest& request) -> std::optional<std::string> {
      if (!request.api_key) return "Missing OpenAI API Key";
      return std::nullopt;
    },
    .url = [](const CorrectionRequest& request) { return responses_url(base_url(request, openai)); },
    .body = responses_body,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider openai{
    .kind = CorrectorProvider::OpenAi,
    .id = "openai",
    .default_endpoint = config::kOpenAiBaseUrl,
    .default_model = "gpt-5.4-mini",
    .correct = standard_correction<kOpenaiCall, openai>,
};

}  // namespace orvane::ai::providers
