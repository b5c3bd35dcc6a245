/*
 * Tests three ways of rewriting a text: rules written by the user, built-in rules, and the removal
 * of trailing periods. User rules take two steps, parsing into rules or an error message and then
 * applying them, which apply_rule_text joins for the table of cases. Refused rule texts are tested
 * apart, because there the message is the result.
 */
#include "recording/text_normalization.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"
#include "log/log.h"

namespace orvane::recording {
namespace {

// A refused rule text is a non-fatal failure here and gives an empty string, so the calling test
// still makes its own comparison.
std::string apply_rule_text(std::string_view rule_text, std::string text) {
  auto rules = parse_text_normalization_rules(rule_text);
  EXPECT_TRUE(rules.has_value()) << rules.error();
  return rules ? apply_text_normalization_rules(*rules, std::move(text)) : "";
}

struct RuleCase {
  const char* name;
  const char* rules;
  const char* input;
  const char* expected;
};

class UserRules : public testing::TestWithParam<RuleCase> {};

TEST_P(UserRules, RewriteTheText) {
  EXPECT_EQ(apply_rule_text(GetParam().rules, GetParam().input), GetParam().expected);
}

// Spaces around both sides of the arrow are trimmed, so a replacement needs \s to keep one: with
// (foo) => \s$1\s, "afoob" becomes "a foo b". An unknown escape such as \q keeps its backslash. x*
// matches emptily at three places in "好a", not between the UTF-8 bytes of 好, which gives "-好-a-".
INSTANTIATE_TEST_SUITE_P(
    Table, UserRules,
    testing::Values(
        RuleCase{"NoSpacesNeeded", "a=>b", "aaa", "bbb"},
        RuleCase{"FirstArrowSplits", "x => y => z", "x", "y => z"},
        RuleCase{"BracedGroup", R"((\d+)元 => ${1} yuan)", "5元", "5 yuan"},
        RuleCase{"EscapedSpacesSurviveTrimming", R"((foo) => \s$1\s)", "afoob", "a foo b"},
        RuleCase{"NamedGroup", R"((?P<n>\d+)kg => $n 公斤)", "3kg", "3 公斤"},
        RuleCase{"DollarDollarIsADollar", R"(USD => $$)", "5 USD", "5 $"},
        RuleCase{"UnknownGroupInsertsNothing", R"((a) => [$2][$x])", "a", "[][]"},
        RuleCase{"LoneDollarIsLiteral", R"(a => $ and ${)", "a", "$ and ${"},
        RuleCase{"EmptyReplacementDeletes", "[。.]$ =>", "好的。", "好的"},
        RuleCase{"UnescapedControls", R"(; => \n\t\\\q)", ";", "\n\t\\\\q"},
        RuleCase{"CrLfAndCommentsSkipped", "# comment\r\n\r\nfoo => bar\r\n", "foo", "bar"},
        RuleCase{"RulesChainInOrder", "a => b\nb => c", "a", "c"},
        RuleCase{"UnicodeWhiteSpaceClass", R"(a\sb => ab)", "a\u3000b", "ab"},
        RuleCase{"UnicodeDigitClass", R"(\d => #)", "٣", "#"},
        RuleCase{"EmptyMatchesBetweenCharacters", "x* => -", "好a", "-好-a-"},
        RuleCase{"DefaultRuleText", "代替语音输入法 => Orvane语音输入法\n[。.]$ =>", "用代替语音输入法。",
                 "用Orvane语音输入法"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserRulesParse, ReportsTheFirstBadLine) {
  struct Case {
    const char* rules;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"a = > b", "第 1 行格式错误，应为: pattern => replacement"},
      {"a => b\n# note\n(unclosed => x", "第 3 行正则表达式错误: "},
      {"a => b\nno arrow here\n(bad => x", "第 2 行格式错误，应为: pattern => replacement"},
      {"# only a comment\n\n   \n", "没有找到有效的替换规则"},
      {"", "没有找到有效的替换规则"},
      // RE2 refuses what would need backtracking; the user sees why.
      {R"((a)\1 => x)", "第 1 行正则表达式错误: "},
      {R"(a(?=b) => x)", "第 1 行正则表达式错误: "},
  };
  for (const auto& c : cases) {
    auto parsed = parse_text_normalization_rules(c.rules);
    ASSERT_FALSE(parsed.has_value()) << c.rules;
    EXPECT_TRUE(parsed.error().starts_with(c.expected_prefix)) << parsed.error();
    if (c.expected_prefix.ends_with(": ")) {
      EXPECT_GT(parsed.error().size(), c.expected_prefix.size());
    }
  }
}

TEST(UserRulesParse, PathologicalPatternRunsInLinearTime) {
  // Catastrophic for a backtracking engine; RE2 answers at once.
  std::string input(100000, 'a');
  // The final ! keeps $ from matching after the run of a's, and the second pattern finds no b, so
  // both texts come back unchanged.
  input.push_back('!');
  EXPECT_EQ(apply_rule_text("(a+)+$ => x", input), input);
  EXPECT_EQ(apply_rule_text("(a|aa)+b => x", input), input);
}

TEST(BuiltinRules, FixMisheardNamesAndLogTheCount) {
  log::Capture capture;
  EXPECT_EQ(apply_builtin_text_normalization("open  cloud 点 md"), "Openclaw .md");
  EXPECT_EQ(apply_builtin_text_normalization("Cloud\tcode rocks"), "Claude Code rocks");
  EXPECT_EQ(apply_builtin_text_normalization("nothing to do"), "nothing to do");
  // Lengths count characters, not bytes: 点 takes three bytes in UTF-8, yet the first text counts
  // as 16. A text that no rule changes logs nothing, hence two lines for three calls.
  const std::vector<std::string> expected{
      "[TextNorm] Built-in: applied 2 rule(s), 16 -> 12 chars",
      "[TextNorm] Built-in: applied 1 rule(s), 16 -> 17 chars",
  };
  EXPECT_EQ(capture.messages(), expected);
}

TEST(TrailingPeriod, RemovedOnlyWhenSwitchedOn) {
  config::AppConfig on;
  on.remove_trailing_period = true;
  config::AppConfig off;
  off.remove_trailing_period = false;
  // Both kinds of period go, repeated or mixed, even when nothing else is left; the point inside
  // 3.5 stays.
  EXPECT_EQ(strip_trailing_period(on, "好的。。"), "好的");
  EXPECT_EQ(strip_trailing_period(on, "Done.。."), "Done");
  EXPECT_EQ(strip_trailing_period(on, "..."), "");
  EXPECT_EQ(strip_trailing_period(on, "3.5 km"), "3.5 km");
  EXPECT_EQ(strip_trailing_period(off, "好的。"), "好的。");
}

}  // namespace
}  // namespace orvane::recording
