/*
 * Builds what a correction call needs before anything is sent: the request record with its prompt,
 * the schema of the answer tool, and a POST that carries the provider's authentication. The record
 * and the POST are made separately and nothing here links them, so the limits of the one do not
 * reach the other. A further helper turns an expired sign-in into a log line and an event.
 */
#include "ai/correction_request.h"

#include <nlohmann/json.hpp>

#include "ai/providers/model_wire.h"
#include "config/ai/builtin_prompts.h"
#include "core/text.h"
#include "ai/log_target.h"
#include "log/log.h"
#include "net/http_client_set.h"

namespace orvane::ai {

CorrectionRequest new_correction_request(const LanguageModelProvider& provider, ProviderRequestFields fields,
                                         bool use_function_call) {
  CorrectionRequest request;
  // Only the base part is replaced; the time limit, temperature and token limit keep the defaults
  // of the struct.
  static_cast<ProviderRequestFields&>(request) = std::move(fields);
  // Kept as a bare pointer, so the provider's entry must outlive the request.
  request.provider = &provider;
  request.system_prompt =
      std::string(use_function_call ? config::BUILTIN_CORRECTION_PROMPT : config::BUILTIN_ORGANIZE_PROMPT);
  request.use_function_call = use_function_call;
  return request;
}

nlohmann::json correction_tool_function() {
  using nlohmann::json;
  json properties = json::object();
  properties["status"] = {{"type", "string"},
                          {"enum", json::array({"ok", "filtered"})},
                          {"description",
                           "Use ok when the correction succeeds. Use filtered when safety policies prevent "
                           "modification and the original text must be kept."}};
  properties["text"] = {{"type", "string"},
                        {"description",
                         "The corrected transcription text, or the original text when status is filtered or no "
                         "change is required."}};
  properties["reason"] = {{"type", "string"},
                          {"description", "Optional explanation when status is filtered. Leave empty otherwise."}};
  // `reason` is not in the required list, so an answer without it still fits the schema.
  return json{{"name", kCorrectionToolName},
              {"description", "Return the correction result for the transcription as structured data."},
              {"parameters", {{"type", "object"}, {"properties", properties}, {"required", json::array({"status", "text"})}}}};
}

void notify_auth_expired(std::string_view error, core::EventBus* events) {
  // Only the marker at the start counts: a provider's reply text may quote
  // the word without the sign-in having expired.
  if (!error.starts_with("AUTH_EXPIRED")) return;
  log::warn(kLogTarget, "[AI] Auth expired during correction, notifying frontend");
  // The warning is logged even without a bus. The result of the emit is discarded, so the caller
  // learns nothing of a failure.
  if (events) (void)core::emit_event_unit(*events, "auth-expired");
}

PreparedRequest provider_auth_headers(std::string_view provider_id, std::string_view url,
                                      const std::optional<std::string>& api_key) {
  // The shared pointer keeps the client alive for as long as the prepared request is held.
  PreparedRequest prepared{net::http_client_for_provider(provider_id), {}};
  net::HttpRequest& request = prepared.request;
  request.method = "POST";
  request.url = std::string(url);
  request.headers.push_back({"Content-Type", "application/json"});
  request.timeout = std::chrono::seconds(30);
  // Trimming only decides whether there is a key: one of spaces adds no header, any other is
  // handed on as given.
  if (api_key && !core::trim_white_space(*api_key).empty())
    for (auto& header : model_auth_headers(wire_provider(provider_id).wire, *api_key))
      request.headers.push_back(std::move(header));
  return prepared;
}

}  // namespace orvane::ai
