// Pieces every agent request body shares: the output-token ceiling and the
// Anthropic form of a message's content.
#include <gtest/gtest.h>

#include "agent/wire/anthropic_content.h"
#include "agent/wire/output_limits.h"
#include "json/read_write.h"

namespace orvane::agent {
namespace {

// The default ceiling, before any request for long output.
TEST(OutputTokenLimit, ByWireFormatAndModel) {
  struct Case {
    const char* provider;
    const char* model;
    std::uint32_t limit;
  };
  // Case is ignored, and a vendor prefix as in openai/gpt-4.1-mini does not hide the model. An
  // unknown provider still gets 16384 for o4-mini. Within one family the name decides:
  // gemini-3-pro-preview has 32768 and gemini-3-flash 8192.
  const Case cases[] = {
      {"openai", "o3-mini", 16384},          {"openai", "GPT-4O", 16384},
      {"openai", "gpt-5", 8192},             {"deepseek", "deepseek-chat", 8192},
      {"qwen", "qwen-max", 8192},            {"openrouter", "openai/gpt-4.1-mini", 16384},
      {"claude", "claude-3-7-sonnet", 8192}, {"claude", "claude-3-5-haiku", 16384},
      {"claude", "Claude-4-Opus", 16384},    {"gemini", "gemini-3-pro-preview", 32768},
      {"gemini", "gemini-3-flash", 8192},    {"gemini", "gemini-2.5-pro", 8192},
      {"my-own-provider", "o4-mini", 16384},
  };
  for (const auto& c : cases) EXPECT_EQ(default_output_token_limit(c.provider, c.model), c.limit) << c.provider << " " << c.model;
}

TEST(AnthropicContent, ImagePartsBecomeBase64Blocks) {
  // One array with a part of every kind, so the result also shows that order is kept around
  // dropped parts.
  const auto content = json::parse(
      R"(["loose",{"type":"text","text":"look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,iVBOR"}},)"
      R"({"type":"image_url","image_url":{"url":"https://example.com/a.png"}},{"type":"image_url","image_url":{"url":"x;base64,QUJD"}},)"
      R"({"type":"image_url","image_url":{"url":5}},{"no_type":1}])");
  // Must hold before the dereference below.
  ASSERT_TRUE(content);
  // The network image and the numeric url disappear. "x;base64,QUJD" names no media type and is
  // taken as image/jpeg. The loose string and the untyped object pass through.
  EXPECT_EQ(json::write_compact(content_to_anthropic_blocks(*content)),
            R"(["loose",{"text":"look","type":"text"},{"source":{"data":"iVBOR","media_type":"image/png","type":"base64"},"type":"image"},)"
            R"({"source":{"data":"QUJD","media_type":"image/jpeg","type":"base64"},"type":"image"},{"no_type":1}])");
  // Content that is not an array comes back unchanged, null included.
  EXPECT_EQ(content_to_anthropic_blocks(json::Value("text")), json::Value("text"));
  EXPECT_EQ(content_to_anthropic_blocks(json::Value(nullptr)), json::Value(nullptr));
}

}  // namespace
}  // namespace orvane::agent
