// The learning agent's system prompt against its agreed text, with and
// without a knowledge catalogue, and the indenting it is built with.
#include "total_recall/learning/learning_agent_prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"

namespace orvane::total_recall::learning {
namespace learning_agent_prompt_test {

TEST(LearningAgentPrompt, WithoutACatalogueEndsWithTheEmptyTargets) {
  const std::string golden = test::read_fixture("total_recall/learning_prompt_default.txt");
  for (const std::optional<std::string_view> targets :
       {std::optional<std::string_view>(), std::optional<std::string_view>(" \n\t\n")}) {
    EXPECT_EQ(learning_agent_system_prompt(targets), golden);
  }
  EXPECT_THAT(golden, ::testing::EndsWith("<targets>\n  <knowledge_targets>\n  </knowledge_targets>\n</targets>"));
}

TEST(LearningAgentPrompt, ACatalogueIsTrimmedAndIndentedInsideTheTargets) {
  const std::string catalogue = test::read_fixture("total_recall/learning_prompt_catalogue_input.txt");
  const std::string prompt = learning_agent_system_prompt(catalogue);
  EXPECT_EQ(prompt, test::read_fixture("total_recall/learning_prompt_catalogue.txt"));
  EXPECT_THAT(prompt, ::testing::HasSubstr("<targets>\n  <knowledge_targets>\n"));
  EXPECT_THAT(prompt, ::testing::HasSubstr("  </target>\n\n  <target>\n"));
}

TEST(LearningAgentPrompt, SectionsAreSeparatedByOneEmptyLineAndNoLineHasTrailingBlanks) {
  const std::string prompt = learning_agent_system_prompt(std::nullopt);
  EXPECT_EQ(prompt.find("\n\n\n"), std::string::npos);
  EXPECT_EQ(prompt.find(" \n"), std::string::npos);
  EXPECT_FALSE(prompt.ends_with('\n'));
  EXPECT_TRUE(prompt.starts_with("# 身份\n\n"));
  EXPECT_THAT(prompt, ::testing::HasSubstr("\n    <content>\n      目标：把这一段 episode"));
  EXPECT_THAT(prompt, ::testing::HasSubstr("\n\n      ## 叙述视角（重要）\n\n"));
}

TEST(LearningAgentPrompt, IndentLinesLeavesEmptyLinesEmpty) {
  struct Case {
    std::string_view text;
    std::size_t blanks;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a\nb", 2, "  a\n  b"}, {"a\n\nb\n", 2, "  a\n\n  b"}, {"a\r\nb\r\n", 3, "   a\n   b"}, {"", 4, ""},
      {"\n", 4, ""},           {"a\n\n", 1, " a\n"},
  };
  for (const auto& [text, blanks, expected] : cases) EXPECT_EQ(indent_lines(text, blanks), expected) << text;
}

}  // namespace learning_agent_prompt_test
}  // namespace orvane::total_recall::learning
