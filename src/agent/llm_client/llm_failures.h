#pragma once
// What the request driver and its retry make of a failed model call: whether
// it is worth another attempt, the wait the provider asked for, and the
// shortened, key-masked body that error texts and logs carry. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent_records/events.h"
#include "json/value.h"

namespace orvane::agent {

// The longest wait a server's retry-after hint can ask for.
inline constexpr std::uint64_t kMaxRetryAfterSecs = 60;

// A transient failure: an "API error NNN ..." whose status is 429, 500, 502,
// 503, 504 or 529, or a text naming a transport or server trouble (every
// "Agent LLM request failed: ..." does). Digits elsewhere in the text, such
// as a request id or a size in the body, do not count.
bool is_retryable_llm_error(std::string_view error);

// Why a retryable failure is tried again: a 429 is a rate limit, another
// status the server's trouble, a time-out ("timed out", "timeout") a slow
// answer, and anything else a broken connection.
RetryReason retry_reason(std::string_view error);

// The wait of the first "[retry-after:N]" in milliseconds, N capped at 60 s;
// none when there is no marker or N is no unsigned decimal number.
std::optional<std::uint64_t> parse_retry_after_marker(std::string_view error);

// At most 500 bytes (cut at a character boundary, then "...(truncated)"),
// with API keys ("sk-", "xai-", "gsk_", "key-" and their key characters)
// shown as their prefix and "***".
std::string redact_api_error_body(std::string_view body);

// None for a blank text; the JSON it holds; else {"raw": the text redacted}.
std::optional<json::Value> response_body_for_trace(std::string_view text);

}  // namespace orvane::agent
