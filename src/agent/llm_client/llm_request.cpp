/*
 * Builds the body for one model call, posts it and turns what comes back into a parsed answer or
 * an error text. send_llm_request prepares the URL, body and headers, sends, reads the whole body,
 * and then tells apart a failed transport, an error status, a broken read and invalid JSON. Each
 * of these outcomes goes to the trace recorder once, just before the return. The error strings are
 * also an interface: the retry code finds the status and the wait in them.
 */
#include "agent/llm_client/llm_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "agent/llm_client/llm_failures.h"
#include "agent_records/log_target.h"
#include "agent/trace_redaction.h"
#include "agent/wire/anthropic_body.h"
#include "agent/wire/chat_completions_body.h"
#include "agent/wire/gemini_body.h"
#include "agent/wire/responses_body.h"
#include "ai/correction_request.h"
#include "ai/providers/model_wire.h"
#include "ai/providers/provider_registry.h"
#include "json/read_write.h"
#include "log/log.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/response_text.h"
#include "net/transport_errors.h"
#include "net/error_redaction.h"

namespace orvane::agent {

namespace llm_request_detail {

using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ms(Clock::time_point started) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
}

// "429 Too Many Requests"; "<unknown status code>" for a code without a phrase.
std::string status_line(std::uint16_t status) {
  const std::string_view phrase = net::reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? std::string_view("<unknown status code>") : phrase);
}

// A whole number of seconds, an optional "+" in front; dates and fractions are no hint.
std::optional<std::uint64_t> retry_after_seconds(const net::HttpHeaders& headers) {
  // The number is returned uncapped; the limit is applied where it becomes milliseconds, for the
  // trace in send_llm_request and for the wait in parse_retry_after_marker. "+30" gives 30, while
  // "1.5" and an HTTP date fail the digit check and give none.
  const auto value = net::find_header(headers, "retry-after");
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t seconds = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (failure != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return seconds;
}

// The client's description of a failure, without the URL (a Gemini URL carries the key).
std::string describe(const net::HttpError& error) { return net::redact_error_urls(error.message()); }

json::Value wire_body(const LlmRequest& request) {
  switch (ai::wire_provider(request.provider).wire) {
    case ai::WireFormat::responses:
      return build_responses_body(request.messages, request.tool_definitions, request.model);
    case ai::WireFormat::anthropic:
      return build_anthropic_messages_body(request.messages, request.tool_definitions, request.model);
    case ai::WireFormat::gemini:
      return build_gemini_body(request.messages, request.tool_definitions, request.model);
    case ai::WireFormat::chat_completions:
      // Leaves the switch for the return below it, so that every path returns a body. Of the four
      // builders, this one alone is given the service tier, the OpenRouter route and the assistant
      // chat flag.
      break;
  }
  return build_chat_completions_body(request.messages, request.tool_definitions, request.model, request.provider,
                                     request.service_tier, request.openrouter_route, request.assistant_chat);
}

}  // namespace llm_request_detail

json::Value build_llm_request_body(const LlmRequest& request) {
  json::Value body = llm_request_detail::wire_body(request);
  // An empty std::function throws when called, so it is tested first. The hook edits the body
  // before it is serialised, so the sent body and the traced one both carry its changes.
  if (request.finish_body) request.finish_body(body);
  return body;
}

boost::asio::awaitable<Result<ModelAnswer>> send_llm_request(const LlmTraceContext* trace, const LlmRequest& request) {
  using namespace llm_request_detail;
  const ai::LanguageModelProvider& entry = ai::wire_provider(request.provider);
  const std::string url = ai::model_endpoint_url(entry, request.base_url, request.model, request.api_key);
  // Kept beside its serialised form because prepared.request is moved into the send, and the trace
  // needs the body afterwards.
  const json::Value body = build_llm_request_body(request);
  log::debug(kLogTarget, "[Agent LLM] Request URL: {}", redact_trace_url(url));
  log::debug(kLogTarget, "[Agent LLM] request_start provider={} model={} messages={} tools={} proxy_mode={} http_route={}",
             request.provider, request.model, request.messages.size(), request.tool_definitions.size(),
             net::proxy_mode_name(net::current_proxy_mode()), net::http_route_for_provider(request.provider));

  // The client is taken anew for every call: a retry uses the refreshed one.
  ai::PreparedRequest prepared = ai::provider_auth_headers(request.provider, url, request.api_key);
  prepared.request.timeout = std::chrono::seconds(entry.model_call_timeout_secs);
  prepared.request.body = json::write_compact(body);
  // Capturing by reference holds because the lambda is called only within this coroutine, whose
  // frame keeps url and body. The objects behind trace and request are the caller's and must
  // outlive the awaited call.
  auto record = [&](LlmExchangeOutcome outcome) {
    record_llm_call_trace(trace, request.provider, request.model, url, body, std::move(outcome));
  };

  // Taken right before the send, so the recorded duration covers the wait for the response head
  // and the reading of the body, but not the building of the request.
  const Clock::time_point started = Clock::now();
  auto stream = co_await prepared.client->send_streaming(std::move(prepared.request));
  if (!stream) {
    const std::string description = describe(stream.error());
    log::error(kLogTarget, "[Agent LLM] Request failed: {}", description);
    std::string error = "Agent LLM request failed: " + description;
    record({.duration_ms = elapsed_ms(started), .error = error});
    co_return fail(std::move(error));
  }
  const net::HttpResponseHead head = stream->head();
  auto raw = co_await stream->read_all();
  const auto text = [&] { return net::decode_body_text(raw ? *raw : std::string(), net::find_header(head.headers, "Content-Type")); };

  // The status is checked before the read result, so an error status whose body broke off is still
  // reported as an API error and keeps its retry hint.
  if (head.status < 200 || head.status >= 300) {
    const auto seconds = retry_after_seconds(head.headers);
    const std::string body_text = text();  // a body that cannot be read counts as empty
    const std::string snippet = redact_api_error_body(body_text);
    log::error(kLogTarget, "[Agent LLM] API error {}: {}", status_line(head.status), net::redact_provider_error(snippet));
    std::string error = fmt::format("API error {}: {}", status_line(head.status), snippet);
    // The retry code sees only this text, so the header's value travels in it. With "Retry-After:
    // 120" the text ends in " [retry-after:120]", while the trace gets min(120, 60) * 1000 = 60000
    // ms.
    if (seconds) error += fmt::format(" [retry-after:{}]", *seconds);
    record({.status = head.status,
            .duration_ms = elapsed_ms(started),
            .response_body = response_body_for_trace(body_text),
            .error = error,
            .retry_after_ms = seconds ? std::optional(std::min(*seconds, kMaxRetryAfterSecs) * 1000) : std::nullopt});
    co_return fail(std::move(error));
  }
  if (!raw) {
    const std::string description = describe(raw.error());
    log::error(kLogTarget, "[Agent LLM] Response read error: {}", description);
    std::string error = "Response read error: " + description;
    record({.status = head.status, .duration_ms = elapsed_ms(started), .error = error});
    co_return fail(std::move(error));
  }
  const std::string body_text = text();
  auto parsed = json::parse(body_text);
  if (!parsed) {
    log::error(kLogTarget, "[Agent LLM] Response parse error: {}", parsed.error());
    std::string error = "Response parse error: " + parsed.error();
    // The text did not parse as JSON, so response_body_for_trace stores it redacted under "raw",
    // or gives nothing if it is blank.
    record({.status = head.status,
            .duration_ms = elapsed_ms(started),
            .response_body = response_body_for_trace(body_text),
            .error = error});
    co_return fail(std::move(error));
  }
  // The record gets a copy of the parsed body, so it has to be made before the next line moves
  // that body out.
  record({.status = head.status, .duration_ms = elapsed_ms(started), .response_body = *parsed});
  co_return ModelAnswer{request.provider, std::move(*parsed)};
}

}  // namespace orvane::agent
