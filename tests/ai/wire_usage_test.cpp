// The usage every caller reads through the wire: each format's count places,
// the one count rule, and the cache places read in order.
#include <gtest/gtest.h>

#include "ai/wire/wire_usage.h"
#include "json/read_write.h"

namespace orvane::ai::wire {
namespace {

using Count = std::optional<std::uint64_t>;

// One answer body and the counts expected from it. An empty Count means that the reader found no
// usable number, which is different from zero; name labels a failing row.
struct UsageCase {
  const char* name;
  WireFormat format;
  const char* answer;
  Count input, output, total;
};

TEST(WireUsage, ReadsEachFormatsPlacesUnderOneCountRule) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // In the second row input_tokens is present but -1, so the 9 in prompt_tokens is not used: a
  // fallback needs the first key to be absent. The saturating row adds 2 to the largest 64-bit
  // value and stays there, where plain addition would wrap to 1. Gemini's total is read as 7, not
  // summed as 5 + 1.
  const UsageCase cases[] = {
      {"responses falls back where its own key is missing", WireFormat::responses,
       R"({"usage":{"prompt_tokens":9,"completion_tokens":4}})", 9, 4, std::nullopt},
      {"responses does not fall back past a key that holds no count", WireFormat::responses,
       R"({"usage":{"input_tokens":-1,"prompt_tokens":9}})", std::nullopt, std::nullopt, std::nullopt},
      {"chat completions has no fallback", WireFormat::chat_completions, R"({"usage":{"input_tokens":3}})",
       std::nullopt, std::nullopt, std::nullopt},
      {"a fraction is no count", WireFormat::chat_completions,
       R"({"usage":{"prompt_tokens":3.0,"completion_tokens":2,"total_tokens":"5"}})", std::nullopt, 2, std::nullopt},
      {"anthropic's total is the sum of both", WireFormat::anthropic,
       R"({"usage":{"input_tokens":10,"output_tokens":2}})", 10, 2, 12},
      {"anthropic's sum needs both counts", WireFormat::anthropic, R"({"usage":{"output_tokens":2}})", std::nullopt,
       2, std::nullopt},
      {"anthropic's sum saturates", WireFormat::anthropic,
       R"({"usage":{"input_tokens":18446744073709551615,"output_tokens":2}})", kMax, 2, kMax},
      {"gemini reads its metadata", WireFormat::gemini,
       R"({"usageMetadata":{"promptTokenCount":5,"candidatesTokenCount":1,"totalTokenCount":7}})", 5, 1, 7},
  };
  for (const UsageCase& c : cases) {
    const auto usage = read_wire_usage(json::parse(c.answer).value(), c.format);
    // Guards the dereferences below. A usage object without any valid count still yields a result
    // with empty fields, as the chat completions row with input_tokens shows.
    ASSERT_TRUE(usage) << c.name;
    EXPECT_EQ(usage->input, c.input) << c.name;
    EXPECT_EQ(usage->output, c.output) << c.name;
    EXPECT_EQ(usage->total, c.total) << c.name;
  }
  // Gemini's counts live under usageMetadata, so a usage object alone gives no result at all.
  EXPECT_FALSE(read_wire_usage(json::parse(R"({"usage":{}})").value(), WireFormat::gemini));
}

TEST(WireUsage, CacheReadIsTheFirstPlaceThatHoldsACount) {
  // Unlike the token counts above, a key holding null does not end the search: the second row
  // moves on to cached_tokens and reads 8. In the first row two places hold a count and the
  // earlier one wins, 7 over 9. A lone -1 leaves both fields empty.
  const std::pair<const char*, CacheUsage> cases[] = {
      {R"({"usage":{"cache_read_input_tokens":7,"prompt_tokens_details":{"cached_tokens":9},"cache_creation_input_tokens":2}})",
       {7, 2}},
      {R"({"usage":{"cache_read_input_tokens":null,"input_tokens_details":{"cached_tokens":8}}})", {8, std::nullopt}},
      {R"({"usageMetadata":{"cachedContentTokenCount":6}})", {6, std::nullopt}},
      {R"({"usage":{"prompt_tokens_details":{"cached_tokens":-1}}})", {}},
  };
  for (const auto& [answer, expected] : cases) {
    // No format is passed, so the same call has to find the places under usage as well as under
    // usageMetadata.
    const CacheUsage cache = read_cache_usage(json::parse(answer).value());
    EXPECT_EQ(cache.read, expected.read) << answer;
    EXPECT_EQ(cache.write, expected.write) << answer;
  }
}

}  // namespace
}  // namespace orvane::ai::wire
