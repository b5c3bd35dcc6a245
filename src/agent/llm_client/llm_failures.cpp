/*
 * Reads the error text of a failed model call and prepares response bodies for error texts and
 * traces. The retry decision, the reason shown and the requested wait are all taken from the
 * string that the request code built, so its wording and the patterns here must change together.
 * Nothing is stored between calls, and the functions can be called in any order.
 */
#include "agent/llm_client/llm_failures.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "agent/trace_redaction.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace llm_failures_detail {

constexpr std::string_view kApiErrorPrefix = "api error ";
constexpr std::array<std::string_view, 6> kRetryableStatuses = {"429", "500", "502", "503", "504", "529"};
// The client's own failure texts ("error sending request", "operation timed
// out", "error trying to connect" ...) are covered by these words.
constexpr std::array<std::string_view, 21> kRetryablePhrases = {
    "overloaded",      "bad gateway",         "service unavailable", "server_error",   "internal server error",
    "timed out",       "timeout",             "error sending request", "request failed", "connect",
    "dns",             "network",             "operation timed out", "os error 60",    "connection reset",
    "connection refused", "broken pipe",      "unexpected eof",      "tls handshake",  "proxy connect",
    "tunnel"};

constexpr std::array<std::string_view, 4> kKeyPrefixes = {"sk-", "xai-", "gsk_", "key-"};
constexpr std::size_t kErrorBodyBytes = 500;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The status of an "API error NNN ..." text, as its three digits.
std::string_view api_error_status(std::string_view lowered) {
  // The returned view points into `lowered`, so callers hold that string in a local. "api error
  // 429 too many requests" gives "429"; a text that does not open with the prefix gives an empty
  // view, which matches no listed status.
  if (!lowered.starts_with(kApiErrorPrefix)) return {};
  const std::string_view rest = lowered.substr(kApiErrorPrefix.size());
  const std::size_t digits = rest.find_first_not_of("0123456789");
  return rest.substr(0, digits == std::string_view::npos ? rest.size() : digits);
}

bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// Keeps the prefix and replaces the run of key characters after it, so "sk-abc123 x" becomes
// "sk-*** x". The search resumes behind the three stars, so it moves forward on each round and
// ends.
void mask_keys(std::string& text, std::string_view prefix) {
  std::size_t at = text.find(prefix);
  while (at != std::string::npos) {
    const std::size_t key = at + prefix.size();
    std::size_t end = key;
    while (end < text.size() && is_key_char(text[end])) ++end;
    text.replace(key, end - key, "***");
    at = text.find(prefix, key + 3);
  }
}

}  // namespace llm_failures_detail

bool is_retryable_llm_error(std::string_view error) {
  using namespace llm_failures_detail;
  const std::string lowered = core::unicode_lower(error);
  const std::string_view status = api_error_status(lowered);
  if (std::ranges::find(kRetryableStatuses, status) != kRetryableStatuses.end()) return true;
  return std::ranges::any_of(kRetryablePhrases, [&](std::string_view phrase) { return contains(lowered, phrase); });
}

RetryReason retry_reason(std::string_view error) {
  using namespace llm_failures_detail;
  const std::string lowered = core::unicode_lower(error);
  const std::string_view status = api_error_status(lowered);
  // The status is judged before the words, so "API error 504 Gateway Timeout" counts as the
  // server's trouble and not as a time-out.
  if (status == "429") return RetryReason::rate_limited;
  if (!status.empty()) return RetryReason::server_busy;
  if (contains(lowered, "timed out") || contains(lowered, "timeout")) return RetryReason::timed_out;
  return RetryReason::connection;
}

std::optional<std::uint64_t> parse_retry_after_marker(std::string_view error) {
  using namespace llm_failures_detail;
  constexpr std::string_view kMarker = "[retry-after:";
  const std::size_t start = error.find(kMarker);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view value = error.substr(start + kMarker.size());
  const std::size_t close = value.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  value = value.substr(0, close);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t seconds = 0;
  // Digits alone can still exceed 64 bits; from_chars then reports an error and the hint is
  // dropped.
  const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (failure != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  // Capping before the multiplication rules out an overflow: 120 becomes 60, then 60000 ms.
  return std::min(seconds, kMaxRetryAfterSecs) * 1000;
}

std::string redact_api_error_body(std::string_view body) {
  using namespace llm_failures_detail;
  std::string out;
  if (body.size() <= kErrorBodyBytes) {
    out = body;
  } else {
    // Reading body[cut] is in range because the body is longer than the limit here. If a
    // three-byte character fills bytes 499 to 501, byte 500 is a continuation byte and the cut
    // moves back to 499.
    std::size_t cut = kErrorBodyBytes;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    out = std::string(body.substr(0, cut)) + "...(truncated)";
  }
  for (const auto prefix : kKeyPrefixes) mask_keys(out, prefix);
  return out;
}

std::optional<json::Value> response_body_for_trace(std::string_view text) {
  if (core::is_blank(text)) return std::nullopt;
  if (auto parsed = json::parse(text)) return std::move(*parsed);
  return json::Value{{"raw", redact_trace_text(text)}};
}

}  // namespace orvane::agent
