#pragma once
// The standard provider call: the eighteen steps every OpenAI-style
// correction takes (preconditions, URL, messages, body, request log, client,
// headers, send with time-out, status check, read body, parse JSON, status
// log, error field, parse correction, safety check, usage, text check,
// result). A provider states only where it differs, through the hooks of
// its `StandardCall`; `run_standard_call` does the rest.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_registry.h"
#include "core/result.h"
#include "net/http_client.h"
#include "net/http_types.h"

namespace orvane::ai {

// How the two messages carry their text while the tool is offered: a list of
// one text part, or a string. Without the tool they are always strings.
enum class MessageForm { parts, plain };
// Whether the body forces return_correction or leaves the choice to the model.
enum class ToolChoice { forced, automatic };

struct StandardCall {
  std::string_view log_label;      // "[AI] <log_label> request to ..."
  std::string_view message_label;  // "<message_label> API timeout after ..."
  // Step 1: the message for a missing setting; none when the call may go on.
  std::optional<std::string> (*missing_setting)(const CorrectionRequest& request) = nullptr;
  // Step 2.
  std::string (*url)(const CorrectionRequest& request) = nullptr;
  // Steps 3 and 4: the whole body; most providers start from
  // `chat_completions_body` and shape it.
  nlohmann::json (*body)(const ProviderCall& call) = nullptr;
  // Step 5: the first request line, when it is not "[AI] <log_label> request
  // to <url> with model <model>, function_call=<flag>".
  std::string (*request_line)(const CorrectionRequest& request, std::string_view url, bool use_function_call) = nullptr;
  // Step 7: the authentication headers (Content-Type is always sent); they
  // may sign the body bytes as sent. Null: a bearer key when there is one.
  net::HttpHeaders (*auth_headers)(const CorrectionRequest& request, std::string_view body) = nullptr;
  // Step 13: a non-null "error" member fails the call; a service with an
  // envelope of its own checks that in `reply_check` instead.
  bool checks_error_member = true;
  // The service's own failure signs, after the error member; a message fails the call.
  std::optional<std::string> (*reply_check)(const nlohmann::json& reply) = nullptr;
  // Steps 14 and 16.
  CorrectionReply (*parse)(const nlohmann::json& reply, bool use_function_call) = nullptr;
  std::optional<TokenUsage> (*usage)(const nlohmann::json& reply) = nullptr;
  // Logs the body (shortened) at debug level before sending, and the parsed
  // reply (shortened) after the status line.
  bool logs_payload = false;
  bool logs_reply = false;
  // The URL carries the key in its query: transport errors leave the URL out.
  bool url_carries_key = false;
};

boost::asio::awaitable<ProviderResult> run_standard_call(const StandardCall& shape,
                                                                   const LanguageModelProvider& entry,
                                                                   const ProviderCall& call);

// The correction call of a provider that is the standard call with `Shape`:
// `.correct = standard_correction<kCall, my_provider>`.
template <const StandardCall& Shape, const LanguageModelProvider& Entry>
boost::asio::awaitable<ProviderResult> standard_correction(const ProviderCall& call) {
  return run_standard_call(Shape, Entry, call);
}

// The Chat Completions body: model, the two messages, temperature and
// max_tokens; with the function-call switch on also the tool and the choice.
nlohmann::json chat_completions_body(const ProviderCall& call, MessageForm form, ToolChoice choice);

// "Authorization: Bearer <key>" when the request carries a key; none otherwise.
net::HttpHeaders bearer_if_key(const CorrectionRequest& request, std::string_view body = {});

// The message of a precondition hook when the request has no key:
// "Missing <label> API Key".
template <const StandardCall& Shape>
std::optional<std::string> requires_api_key(const CorrectionRequest& request) {
  if (request.api_key) return std::nullopt;
  return "Missing " + std::string(Shape.message_label) + " API Key";
}

// The OpenAI-style reader with the signature of the hooks.
CorrectionReply parse_openai_style_reply(const nlohmann::json& reply, bool use_function_call);

// The whole body, in at most `limit`: a body that stalls must not hold the
// dictation that waits for it.
boost::asio::awaitable<Result<std::string>> read_body_within(net::HttpBodyStream& stream, std::chrono::seconds limit);

// The endpoint, or the built-in base URL of the entry.
std::string_view base_url(const CorrectionRequest& request, const LanguageModelProvider& entry);

}  // namespace orvane::ai
