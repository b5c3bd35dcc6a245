// The maker's language-model endpoint with a personal API key: plain
// messages, its own `text_correction` tool, and every request signed with
// the key shared with the service.
#include <fmt/format.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "ai/answer_parsing.h"
#include "ai/providers/provider_registry.h"
#include "config/ai/provider_base_urls.h"
#include "core/text.h"
#include "json/integers.h"

namespace orvane::ai::providers {

// The helpers of this provider alone, named for its file.
namespace orvane_key_provider {

using nlohmann::json;

constexpr std::string_view kPath = "/v1/chat/completions";
constexpr std::string_view kToolName = "text_correction";

json text_correction_tool() {
  const json text = {{"type", "string"}};
  json error_item = {{"type", "object"},
                     {"properties",
                      {{"original", {{"type", "string"}, {"description", "原错误文本"}}},
                       {"corrected", {{"type", "string"}, {"description", "纠正后的文本"}}},
                       {"reason", {{"type", "string"}, {"description", "错误原因"}}}}}};
  return {{"type", "function"},
          {"function",
           {{"name", kToolName},
            {"description", "返回纠正后的文本和错误列表"},
            {"parameters",
             {{"type", "object"},
              {"properties",
               {{"corrected_text", {{"type", "string"}, {"description", "纠正后的完整文本"}}},
                {"errors", {{"type", "array"}, {"description", "错误列表"}, {"items", std::move(error_item)}}}}},
              {"required", json::array({"corrected_text", "errors"})}}}}}};
}

// The standard body without the model, with the output limit under its own
// name and this service's tool.
void shape_body(json& body, const ProviderCall& call) {
  body.erase("model");
  body.erase("max_tokens");
  body["max_output_tokens"] = call.max_output_tokens;
  if (call.use_function_call) {
    body["tools"] = json::array({text_correction_tool()});
    body["tool_choice"] = {{"type", "function"}, {"function", {{"name", kToolName}}}};
  }
}

std::optional<std::string> missing_signing_key(const CorrectionRequest&) {
  // The signing key is a build setting; without it the service would refuse
  // every request, so none is sent.
  if (account::account_service().signing_key.empty()) return "Orvane request signing is not configured in this build";
  return std::nullopt;
}

net::HttpHeaders signed_headers(const CorrectionRequest& request, std::string_view body) {
  const std::string timestamp = std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const std::string nonce = account::new_request_nonce();
  const std::string signature =
      account::sign_member_request("POST", kPath, *request.api_key, timestamp, nonce, body, account::account_service().signing_key);
  return {{"Authorization", "Bearer " + *request.api_key},
          {"X-Timestamp", timestamp},
          {"X-Nonce", nonce},
          {"X-Signature", signature}};
}

// The service's envelope: a non-zero "code" is its error.
std::optional<std::string> service_error(const json& reply) {
  if (!reply.is_object() || !reply.contains("code")) return std::nullopt;
  const auto code = orvane::json::as_int64(reply["code"]);
  if (!code || *code == 0) return std::nullopt;
  if (*code == 401004) return "API Key 无效";
  const auto message = reply.find("message");
  return message != reply.end() && message->is_string() ? message->get<std::string>() : "Unknown error";
}

// The first text_correction call whose arguments carry a non-blank corrected text.
std::optional<std::string> text_correction_answer(const json& reply) {
  const json* choices = reply.is_object() && reply.contains("choices") ? &reply["choices"] : nullptr;
  if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
  if (!(*choices)[0].is_object()) return std::nullopt;
  const json calls = (*choices)[0].value(json::json_pointer("/message/tool_calls"), json::array());
  if (!calls.is_array()) return std::nullopt;
  for (const json& call : calls) {
    const json function = call.is_object() ? call.value("function", json::object()) : json::object();
    if (!function.is_object() || function.value("name", json()) != kToolName) continue;
    const json arguments_text = function.value("arguments", json());
    if (!arguments_text.is_string()) continue;
    const json arguments = json::parse(arguments_text.get<std::string>(), nullptr, false);
    if (!arguments.is_object() || !arguments.contains("corrected_text") || !arguments["corrected_text"].is_string())
      continue;
    const std::string_view text = core::trim_white_space(arguments["corrected_text"].get_ref<const std::string&>());
    if (!text.empty()) return std::string(text);
  }
  return std::nullopt;
}

CorrectionReply parse_orvane_reply(const json& body, bool use_function_call) {
  const json& reply = body.is_object() && body.contains("data") ? body["data"] : body;
  if (use_function_call) {
    if (auto text = text_correction_answer(reply)) {
      CorrectionReply answer;
      answer.text = std::move(*text);
      return answer;
    }
  }
  return parse_correction_response(reply);
}

}  // namespace orvane_key_provider

extern const LanguageModelProvider orvane{
    .id = "orvane",
    .listed_at = 26,
    .display_name = "Orvane（联名活动）",
    .default_endpoint = config::kAccountApiBaseUrl,
    .correction =
        {
            .log_label = "Orvane",
            .missing_setting = orvane_key_provider::missing_signing_key,
            .url = [](const CorrectionRequest&) { return account::account_service().base_url + std::string(orvane_key_provider::kPath); },
            .messages = MessageForm::plain,
            .shape_body = orvane_key_provider::shape_body,
            .request_line =
                [](const CorrectionRequest&, std::string_view url, bool use_function_call) {
                  return fmt::format("[AI] Orvane request to {}, function_call={}", url, use_function_call);
                },
            .auth_headers = orvane_key_provider::signed_headers,
            .checks_error_member = false,
            .reply_check = orvane_key_provider::service_error,
            .parse = orvane_key_provider::parse_orvane_reply,
            .logs_payload = true,
            .logs_reply = true,
        },
    .correction_only = true,
};

}  // namespace orvane::ai::providers
