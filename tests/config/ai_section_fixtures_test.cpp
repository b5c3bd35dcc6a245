#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/ai/ai_config_json.h"
#include "config/ai/ai_defaults.h"
#include "log/log.h"
#include "support/files.h"

namespace orvane::config {
namespace {

// Every provider slot filled with every member, the user's providers, every
// section and every member of it. Reading and writing it logs nothing, so no
// API key of it can reach a log line.
TEST(AiSectionFixture, FullSectionRoundTripsByteForByteWithoutLogging) {
  const log::Capture capture;
  const std::string text = test::read_fixture("config/ai/full_section.json");
  ASSERT_FALSE(text.empty());
  const auto from_text = json::read_text<AiConfig>(text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error();
  EXPECT_EQ(json::write_pretty(*from_text), text);

  const auto value = json::parse(text);
  ASSERT_TRUE(value.has_value()) << value.error();
  const auto from_value = json::read_value<AiConfig>(*value);
  ASSERT_TRUE(from_value.has_value()) << from_value.error();
  EXPECT_EQ(*from_value, *from_text);
  EXPECT_EQ(json::write_value(*from_value), *value);
  EXPECT_EQ(json::read_text<AiConfig>(json::write_compact(*from_text)), *from_text);
  EXPECT_THAT(capture.messages(), testing::IsEmpty());
}

TEST(AiSectionFixture, DefaultSectionMatchesItsGolden) {
  const std::string golden = test::read_fixture("config/ai/default_ai_section.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(json::write_pretty(default_ai_section()), golden);
  EXPECT_EQ(json::read_text<AiConfig>(golden), default_ai_section());
}

}  // namespace
}  // namespace orvane::config
