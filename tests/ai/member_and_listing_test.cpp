/*
 * Checks the text that goes out to the member organiser and the entries that come in from the
 * OpenRouter listing, without a network call. Requests are built and compared as exact JSON, URL
 * and headers. Listing entries go through parse and then write, so one expected string shows both
 * what the reader accepts and what the writer fills in. Model ids are cleaned first and checked
 * afterwards.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/member_organize_request.h"
#include "ai/openrouter_endpoints.h"

namespace orvane::ai {
namespace {

using nlohmann::json;

TEST(MemberOrganizeRequest, BodyKeepsOnlyGivenContextUntrimmed) {
  // Empty text is still sent as a key, while absent context fields leave no key.
  EXPECT_EQ(build_member_organize_body("", {}), R"({"text":""})");
  MemberOrganizeContext context;
  context.dictionary = "  ";
  context.personal_preference = "  简洁";
  context.screenshot = " ";
  context.organize_level = "light";
  // The blank dictionary is dropped, but the blank screenshot stays and the preference keeps its
  // leading spaces.
  EXPECT_EQ(build_member_organize_body("你好", context),
            R"({"organize_level":"light","personal_preference":"  简洁","screenshot":" ","text":"你好"})");
  const auto request = send_member_organize_request(nullptr, "tok", "1.4", "{}");
  EXPECT_EQ(request.request.url, "https://api.orvane.app/model/voice-input-organize");
  ASSERT_EQ(request.request.headers.size(), 3u);
  EXPECT_EQ(request.request.headers[1].value, "Bearer tok");
  EXPECT_EQ(request.request.headers[2].name, "Voice-Input-Revision");
  EXPECT_EQ(describe_member_organize_request("1.4"), "url=https://api.orvane.app/model/voice-input-organize, revision=1.4");
  // Counts characters after trimming: three here, though they take nine bytes in UTF-8.
  EXPECT_EQ(trimmed_char_count(" 你好吗 "), 3u);
  EXPECT_EQ(trimmed_char_count(std::nullopt), 0u);
}

TEST(OpenRouterListing, ModelIdsAreCleanedAndChecked) {
  EXPECT_EQ(validate_openrouter_model_id(" /openai/gpt-4o-mini/ "), "openai/gpt-4o-mini");
  // Trimming blanks and slashes leaves nothing, so this counts as a missing id and not as one with
  // bad characters.
  EXPECT_EQ(validate_openrouter_model_id(" // ").error(), "请先填写 OpenRouter 模型 ID");
  EXPECT_EQ(validate_openrouter_model_id("openai/gpt 4o").error(), "OpenRouter 模型 ID 包含不支持的字符");
}

TEST(OpenRouterListing, EntriesAreReadLenientlyAndWrittenWithEveryKey) {
  EXPECT_EQ(parse_openrouter_endpoint(json::parse(R"({"tag":"  "})")), std::nullopt);
  const auto entry = parse_openrouter_endpoint(json::parse(
      R"({"tag":" groq ","status":-2,"supported_parameters":["tools",3],"uptime_last_5m":99,
          "latency_last_30m":{"p50":120},"throughput_last_30m":{"x":1}})"));
  ASSERT_TRUE(entry.has_value());
  // The missing names fall back to the trimmed tag, the non-string parameter 3 is dropped, and a
  // throughput object without a known percentile becomes null as a whole.
  EXPECT_EQ(write_openrouter_endpoint_json(*entry).dump(),
            R"({"name":"groq","provider_name":"groq","tag":"groq","status":-2,"supported_parameters":["tools"],)"
            R"("uptime_last_30m":null,"uptime_last_5m":99.0,"uptime_last_1d":null,)"
            R"("latency_last_30m":{"p50":120.0,"p75":null,"p90":null,"p99":null},"throughput_last_30m":null})");
  EXPECT_EQ(parse_openrouter_endpoint(json::parse(R"({"tag":"a","status":1.5})"))->status, std::nullopt);
  // The value is 2^64 - 1, too large for a signed 64-bit integer. As with 1.5, only the status is
  // lost and the entry stays.
  EXPECT_EQ(parse_openrouter_endpoint(json::parse(R"({"tag":"a","status":18446744073709551615})"))->status,
            std::nullopt);
}

}  // namespace
}  // namespace orvane::ai
