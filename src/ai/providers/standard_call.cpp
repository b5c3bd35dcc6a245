/*
 * Carries one correction over HTTP, from a provider's entry and the values of the call to a result
 * or an error. At each step a hook set in the entry takes precedence, and otherwise the entry's
 * wire format or a common default decides. The request is built and logged before it is sent; the
 * reply then passes status, body, JSON, the service's own error signs and the safety check in that
 * order, each step relying on the one before. A transport failure is where the retry flag is
 * worked out, and a refused status is where the HTTP status is recorded.
 */
#include "ai/providers/standard_call.h"

#include <fmt/format.h>

#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "core/runtime/time.h"
#include "ai/log_target.h"
#include "ai/providers/correction_body.h"
#include "ai/providers/model_wire.h"
#include "log/log.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/redaction.h"
#include "net/request_log.h"
#include "net/transport_errors.h"

namespace orvane::ai {

namespace {

using nlohmann::json;

std::string status_line(std::uint16_t status) {
  const std::string_view phrase = net::reason_phrase(status);
  // The status 200 reads "200 OK"; a code without a phrase still shows its number.
  return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

// The service's name in the timeout, error-member and no-text messages:
// "OpenAI API", and "Custom API" as it is.
std::string api_name(std::string_view label) {
  return label.ends_with(" API") ? std::string(label) : fmt::format("{} API", label);
}

// "status=<status>", the reason and every safety signal, in byte order and
// each once, joined by "; ".
std::string filter_details(const CorrectionReply& reply) {
  // The set does both the sorting and the removal of duplicates: status "incomplete" with
  // "content_filter" as reason and as signal gives "content_filter; status=incomplete".
  std::set<std::string> details = reply.safety_signals;
  if (reply.status) details.insert("status=" + *reply.status);
  if (reply.reason) details.insert(*reply.reason);
  if (details.empty()) return "unknown safety signal";
  std::string joined;
  for (const std::string& detail : details) {
    if (!joined.empty()) joined += "; ";
    joined += detail;
  }
  return joined;
}

// A request or reply body in a debug line, shortened as every logged body
// is: dictated text and the user's notes show only their length.
void log_body(std::string_view label, std::string_view what, const json& body) {
  // Checked first, so that no copy of the body is made when debug lines are off.
  if (!log::enabled(log::Level::debug, kLogTarget)) return;
  // The steps below rewrite the JSON, and the caller still needs its body intact to send or to
  // parse.
  json copy = body;
  // Lengths are taken before anything is shortened, so that they count the full texts.
  net::replace_user_texts_by_length(copy);
  net::abbreviate_json_for_log(copy);
  net::redact_json_secrets(copy);
  log::debug(kLogTarget, "[AI] {} {}: {}", label, what, copy.dump(2, ' ', false, json::error_handler_t::replace));
}

std::string standard_request_line(std::string_view label, const CorrectionRequest& request, std::string_view url,
                                  bool use_function_call) {
  // A URL can hold the key in its query, as on the Gemini wire, so it is redacted before it
  // reaches the log.
  return fmt::format("[AI] {} request to {} with model {}, function_call={}", label, net::redact_url_secrets(url),
                     request.model, use_function_call);
}

// The entry's own reader wins over the wire format. Chat Completions and Responses share the last
// reader, which is not told whether the tool was offered.
CorrectionReply read_correction_answer(const LanguageModelProvider& entry, const json& reply, bool use_function_call) {
  if (entry.correction.parse) return entry.correction.parse(reply, use_function_call);
  switch (entry.wire) {
    case WireFormat::anthropic:
      return parse_anthropic_correction_response(reply, use_function_call);
    case WireFormat::gemini:
      return parse_gemini_correction_response(reply, use_function_call);
    case WireFormat::chat_completions:
    case WireFormat::responses:
      break;
  }
  return parse_correction_response(reply);
}

// Chosen in the same way as the answer's reader, but independently of it: an entry may replace one
// and keep the standard other.
std::optional<TokenUsage> read_correction_usage(const LanguageModelProvider& entry, const json& reply) {
  if (entry.correction.usage) return entry.correction.usage(reply);
  switch (entry.wire) {
    case WireFormat::anthropic:
      return parse_anthropic_usage(reply);
    case WireFormat::gemini:
      return parse_gemini_usage(reply);
    case WireFormat::chat_completions:
    case WireFormat::responses:
      break;
  }
  return parse_token_usage(reply);
}

}  // namespace

boost::asio::awaitable<Result<std::string>> read_body_within(net::HttpBodyStream& stream,
                                                             std::chrono::seconds limit) {
  // There are two layers to check: the outer one is empty when the time ran out, the inner one
  // holds the error of the read itself. The stream is taken by reference and must live until this
  // coroutine ends.
  auto read = co_await core::runtime::timeout(limit, stream.read_all());
  if (!read) co_return fail(fmt::format("body not complete within {}s", limit.count()));
  if (!*read) co_return fail((*read).error().message());
  co_return std::move(**read);
}

std::string_view base_url(const CorrectionRequest& request, const LanguageModelProvider& entry) {
  // Only an absent endpoint falls back to the entry; one that is present but empty is returned as
  // it is. The view borrows from the request or the entry.
  return request.endpoint ? std::string_view(*request.endpoint) : entry.default_endpoint;
}

boost::asio::awaitable<ProviderResult> run_standard_call(const LanguageModelProvider& entry, const ProviderCall& call) {
  const CorrectionRequest& request = call.request;
  const CorrectionShape& shape = entry.correction;
  // Used in error messages; the log lines keep log_label.
  const std::string_view label = shape.message_label.empty() ? shape.log_label : shape.message_label;
  // 1-5: preconditions, URL, body, request log.
  if (provider_credential(entry) == CredentialRule::api_key && !request.api_key)
    co_return fail(fmt::format("Missing {} API Key", label));
  if (shape.missing_setting) {
    if (auto missing = shape.missing_setting(request)) co_return fail(std::move(*missing));
  }
  const std::string url = shape.url ? shape.url(request)
                                    : model_endpoint_url(entry, base_url(request, entry), request.model, request.api_key);
  const json body = correction_body(entry, call);
  log::debug(kLogTarget, "{}",
             shape.request_line ? shape.request_line(request, url, call.use_function_call)
                                : standard_request_line(shape.log_label, request, url, call.use_function_call));
  if (shape.logs_payload) log_body(shape.log_label, "request payload", body);
  net::log_llm_request_body(entry.id, body);

  // 6-8: client, headers, send; the time-out covers the wait for the head.
  const auto client = net::http_client_for_provider(client_provider_id(entry, request));
  net::HttpRequest http;
  http.method = "POST";
  http.url = url;
  http.headers.push_back({"Content-Type", "application/json"});
  // Text that is not valid UTF-8 gets replacement characters here; the default handler of dump
  // would throw instead.
  http.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  net::HttpHeaders auth;
  if (shape.auth_headers) {
    // Runs after the body is serialized, because a signature must cover exactly the bytes that are
    // sent.
    auth = shape.auth_headers(request, http.body);
  } else if (request.api_key) {
    // With neither a hook nor a key, Content-Type is the only header set here.
    auth = model_auth_headers(entry.wire, *request.api_key);
  }
  for (auto& header : auth) http.headers.push_back(std::move(header));
  // The limit applies twice, once to the wait for the head and once to the body: with 30 seconds,
  // a call may take nearly 60 before it fails.
  const std::chrono::seconds limit(call.timeout_secs);
  auto sent = co_await core::runtime::timeout(limit, client->send_streaming(std::move(http)));
  if (!sent) co_return fail(fmt::format("{} timeout after {}s", api_name(label), call.timeout_secs));
  if (!*sent) {
    // A reset connection counts as well as the client's own time-out and
    // connect failures: a pooled connection that the server dropped is
    // what a fresh client mends.
    const net::HttpError& error = (*sent).error();
    const bool retryable = net::is_retryable_transport_error(error) || net::is_retryable_error(error.message());
    co_return std::unexpected(
        ProviderError(shape.url_carries_key ? net::redact_error_urls(error.message()) : error.message(), retryable));
  }
  net::HttpBodyStream stream = std::move(**sent);
  const std::uint16_t status = stream.head().status;

  // 9-11: status, body, JSON.
  Result<std::string> text = co_await read_body_within(stream, limit);
  // The body is read before the status is judged, so that a refusal can carry the service's own
  // explanation. If that read failed, the refusal goes out with an empty text, and the status
  // still takes precedence over the read error.
  if (status < 200 || status > 299) {
    ProviderError refused(net::http_status_error_message(status, text.value_or("")));
    refused.status = status;
    co_return std::unexpected(std::move(refused));
  }
  if (!text) co_return fail(fmt::format("Failed to read {} response: {}", label, text.error()));
  json reply;
  try {
    // An empty body ends up here as well, since it is not valid JSON.
    reply = json::parse(*text);
  } catch (const json::parse_error& error) {
    co_return fail(fmt::format("Failed to parse {} response JSON: {}", label, error.what()));
  }
  log::debug(kLogTarget, "[AI] {} response received, status: {}", shape.log_label, status_line(status));
  if (shape.logs_reply) log_body(shape.log_label, "response body", reply);

  // 13: an error member; a null one is how some services say "no error".
  if (shape.checks_error_member && reply.is_object()) {
    // Any value other than null counts, even an empty object or false.
    if (const auto error = reply.find("error"); error != reply.end() && !error->is_null())
      co_return fail(fmt::format("{} returned error: {}", api_name(label),
                                 error->dump(-1, ' ', false, json::error_handler_t::replace)));
  }
  if (shape.reply_check) {
    if (auto refused = shape.reply_check(reply)) co_return fail(std::move(*refused));
  }
  // 14-18: the answer, its safety, usage and text.
  const CorrectionReply answer = read_correction_answer(entry, reply, call.use_function_call);
  // Comes before the text check, so a filtered answer fails even if it brought some text along.
  if (answer.filtered) co_return fail(fmt::format("{} content filtered ({})", label, filter_details(answer)));
  std::optional<TokenUsage> usage = read_correction_usage(entry, reply);
  // Tests only whether a text is present; an empty one passes and is returned.
  if (!answer.text) co_return fail(fmt::format("{} did not return valid text", api_name(label)));
  co_return CorrectionResult{*answer.text, usage};
}

}  // namespace orvane::ai
