/*
 * Sends a text to the configured provider and makes sure the caller gets usable text back. The
 * inner coroutine makes the call, repeats it once on a fresh client after a transport failure, and
 * cleans the answer. Refusals for content safety and empty answers become successes that carry the
 * original text; other errors are passed on. The outer one turns those errors into the original
 * text too, after reporting an expired sign-in.
 */
#include "ai/corrector/correction_entry.h"

#include <chrono>

#include "ai/correction_request.h"
#include "ai/dispatch.h"
#include "core/text.h"
#include "ai/log_target.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/request_log.h"
#include "net/thinking_tags.h"
#include "net/transport_errors.h"

namespace orvane::ai {

namespace {


std::uint64_t milliseconds_since(std::chrono::steady_clock::time_point start) {
  // The steady clock does not run backwards, so the difference is not negative and the cast to
  // unsigned cannot wrap. Fractions are cut: 1999.9 ms gives 1999.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool worth_a_retry(const ProviderError& error) {
  // Either sign is enough: the flag set with the error, or a message that reads as a transport
  // failure.
  return error.transport_retryable || net::is_retryable_error(error.message);
}

}  // namespace

boost::asio::awaitable<std::expected<CorrectionOutcome, ProviderError>> correct_with_transport_recovery(
    const CorrectionRequest& request, std::string_view text) {
  // Nothing is sent for an empty text, and the result counts as a success. For other text
  // `request.provider` must not be null, as it is dereferenced next.
  if (text.empty()) co_return CorrectionOutcome{};
  const LanguageModelProvider& entry = *request.provider;
  // The client the request travels on is the one a transport failure calls
  // into question, so it is the one that is refreshed.
  const std::string client_id = client_provider_id(entry, request);
  // Reads the proxy mode and route anew at each call, so each log line shows the state at that
  // moment.
  auto route = [&client_id] {
    return std::pair{std::string(net::proxy_mode_name(net::current_proxy_mode())),
                     net::http_route_for_provider(client_id)};
  };
  const auto start = std::chrono::steady_clock::now();
  {
    const auto [mode, http_route] = route();
    log::info(kLogTarget,
              "[AI] correct_start provider={}, model={}, temp={}, max_tokens={}, text_chars={}, proxy_mode={}, "
              "http_route={}",
              entry.id, request.model, request.temperature, request.max_output_tokens, core::count_chars(text), mode,
              http_route);
  }
  ProviderResult result = co_await correct_with_provider(request, text);
  bool retried = false;
  if (!result && worth_a_retry(result.error())) {
    // Read before the refresh, so the line below describes the route of the failed attempt.
    const auto [mode, http_route] = route();
    const std::string error = net::redact_error_urls(result.error().message);
    // The outcome is only logged; the second attempt is made either way.
    const bool refreshed = net::refresh_http_client_for_provider(client_id);
    retried = true;
    log::warn(kLogTarget, "[AI] transport_retry provider={} proxy_mode={} http_route={} refreshed_client={} error={}",
              entry.id, mode, http_route, refreshed, error);
    // Replaces the first result, so the checks below judge the second attempt alone. There is no
    // loop: a second transport failure is final.
    result = co_await correct_with_provider(request, text);
  }
  // Counted from before the first attempt: 400 ms for a failed one and 700 ms for the retry give
  // at least 1100.
  const std::uint64_t elapsed_ms = milliseconds_since(start);

  if (!result) {
    if (!net::is_content_safety_error(result.error().message)) co_return std::unexpected(std::move(result.error()));
    log::warn(kLogTarget, "[AI] Content safety filter triggered, returning original text: {}",
              net::redact_error_urls(result.error().message));
    // A refusal has no usage to hand on, and the caller sees an ordinary success with its text
    // unchanged.
    co_return CorrectionOutcome{std::nullopt, elapsed_ms, std::string(text)};
  }
  if (retried) {
    const auto [mode, http_route] = route();
    log::info(kLogTarget, "[AI] transport_recovered provider={} proxy_mode={} http_route={} elapsed_ms={}", entry.id,
              mode, http_route, elapsed_ms);
  }
  // Must stay a named variable: `trimmed` is a view into it and is read until the last line.
  const std::string answer = entry.strips_thinking ? net::strip_thinking_tags(result->text) : result->text;
  const std::string_view trimmed = core::trim_white_space(answer);
  if (trimmed.empty()) {
    log::warn(kLogTarget, "[AI] LLM returned empty result, using original text");
    // The usage is kept although the answer is dropped, so the tokens spent are still reported.
    co_return CorrectionOutcome{result->usage, elapsed_ms, std::string(text)};
  }
  const std::size_t chars = core::count_chars(trimmed);
  if (const auto& usage = result->usage) {
    // Only the number of characters is written here, not the corrected text.
    log::info(kLogTarget, "[AI] Result: *** ({} chars), elapsed={}ms, tokens: in={}/out={}/total={}", chars,
              elapsed_ms, usage->prompt_tokens, usage->completion_tokens, usage->total_tokens);
  } else {
    log::info(kLogTarget, "[AI] Result: *** ({} chars), elapsed={}ms", chars, elapsed_ms);
  }
  log::debug(kLogTarget, "[AI] Output text: {}", net::text_length_for_log(trimmed));
  co_return CorrectionOutcome{result->usage, elapsed_ms, std::string(trimmed)};
}

// Owns its text, as the inner call only views it and a failure hands it back.
boost::asio::awaitable<CorrectedText> correct_text(const CorrectionRequest& request, std::string text,
                                                   core::EventBus* events) {
  auto outcome = co_await correct_with_transport_recovery(request, text);
  if (outcome) co_return CorrectedText{std::move(outcome->text), true, outcome->usage};
  // Gets the unredacted message, because the marker is looked for at its very start.
  notify_auth_expired(outcome.error().message, events);
  log::warn(kLogTarget, "[AI] Failed: {}, using original text", net::redact_error_urls(outcome.error().message));
  // The flag is false only on this path; a refusal or an empty answer returned the original text
  // with true above.
  co_return CorrectedText{std::move(text), false, std::nullopt};
}

}  // namespace orvane::ai
