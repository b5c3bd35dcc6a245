// What the retry makes of a failure text, and the error-body snippet.
#include <gtest/gtest.h>

#include <string>

#include "agent/llm_client/llm_failures.h"
#include "json/read_write.h"

namespace orvane::agent {
namespace {

// The verdict is drawn from the text alone, so status lines, transport failures and words in the
// body share one table. A 400 is final on its own, yet BAD GATEWAY in its body makes it retryable,
// in capitals too. The request id holds the digits 502 and the image size holds 500; neither may
// pass for a status.
TEST(LlmFailures, RetryableTexts) {
  struct Case {
    const char* error;
    bool retryable;
  };
  const Case cases[] = {
      {"Agent LLM request failed: error trying to connect: Couldn't connect to server", true},
      {"API error 429 Too Many Requests: {}", true},
      {"API error 503 Service Unavailable: ", true},
      {"API error 529 <unknown status code>: overloaded_error", true},
      {"API error 500 Internal Server Error: ", true},
      {"Response read error: operation timed out: after 60000 ms", true},
      {"API error 400 Bad Request: BAD GATEWAY upstream", true},
      {"API error 401 Unauthorized: {\"request_id\":\"req_7f5029c1\"}", false},
      {"API error 400 Bad Request: image of 2500 px is too large", false},
      {"API error 400 Bad Request: model gpt-9 does not exist", false},
      {"Response parse error: expected value at line 1 column 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_retryable_llm_error(c.error), c.retryable) << c.error;
}

// A status outranks the words behind it: 503 with "upstream timeout" is server_busy, not
// timed_out. Without a status, a timeout phrase wins over the general "request failed" prefix,
// which otherwise ends as connection.
TEST(LlmFailures, RetryReasons) {
  struct Case {
    const char* error;
    RetryReason reason;
  };
  const Case cases[] = {
      {"API error 429 Too Many Requests: {} [retry-after:20]", RetryReason::rate_limited},
      {"API error 503 Service Unavailable: upstream timeout", RetryReason::server_busy},
      {"API error 529 <unknown status code>: overloaded_error", RetryReason::server_busy},
      {"Agent LLM request failed: operation timed out: no answer within 60 s", RetryReason::timed_out},
      {"Response read error: Timeout was reached", RetryReason::timed_out},
      {"Agent LLM request failed: error trying to connect: Couldn't connect to server", RetryReason::connection},
      // Digits that are no status say nothing about the server.
      {"Agent LLM request failed: connection reset after 429 bytes", RetryReason::connection},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_reason(c.error), c.reason) << c.error;
}

TEST(LlmFailures, RetryAfterMarkers) {
  struct Case {
    const char* error;
    std::optional<std::uint64_t> wait_ms;
  };
  // Seconds become milliseconds, capped at one minute: 5 gives 5000, while 120 gives 60000 rather
  // than 120000. Zero is a real wait of 0 and differs from no value. The twenty nines exceed 64
  // bits (about 1.8e19) and give no value instead of the cap.
  const Case cases[] = {
      {"API error 429 Too Many Requests: {} [retry-after:5]", 5000},
      {"x [retry-after:120]", 60000},
      {"x [retry-after:+7]", 7000},
      {"x [retry-after:0]", 0},
      {"x [retry-after:]", std::nullopt},
      {"x [retry-after:-1]", std::nullopt},
      {"x [retry-after:5s]", std::nullopt},
      {"x [retry-after:5", std::nullopt},
      {"x [retry-after:99999999999999999999]", std::nullopt},
      {"no marker", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_retry_after_marker(c.error), c.wait_ms) << c.error;
}

TEST(LlmFailures, ErrorBodySnippetsAndTraceBodies) {
  EXPECT_EQ(redact_api_error_body(std::string(1000, 'a')), std::string(500, 'a') + "...(truncated)");
  // Byte 500 falls inside a three-byte character: the cut comes before it.
  EXPECT_EQ(redact_api_error_body(std::string(499, 'a') + "中b"), std::string(499, 'a') + "...(truncated)");
  // The prefix stays and the run after it goes, including dots, underscores and inner hyphens, as
  // in `abc.DEF_1` and `proj-2`. The run stops at a space or quote, so the body's JSON remains
  // intact.
  EXPECT_EQ(redact_api_error_body(R"({"error":"bad key-abc.DEF_1 and sk-proj-2 xai-3 gsk_4"})"),
            R"({"error":"bad key-*** and sk-*** xai-*** gsk_***"})");

  // A blank body yields no value, and valid JSON is kept as parsed. Other text is wrapped under
  // `raw`, with the word after Bearer masked up to the next space.
  EXPECT_EQ(response_body_for_trace(" \n"), std::nullopt);
  EXPECT_EQ(response_body_for_trace(R"({"a":1})"), (json::Value{{"a", 1}}));
  EXPECT_EQ(response_body_for_trace("Bearer tok oops"), (json::Value{{"raw", "Bearer ***REDACTED*** oops"}}));
}

}  // namespace
}  // namespace orvane::agent
