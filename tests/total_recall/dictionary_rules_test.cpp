// The dictionary's text rules as learning reads and writes them: keys,
// terms and corrections, strict and lenient reading, instructions and
// secrets, and the layout of a dictionary learning writes from nothing.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/learning/dictionary_rules.h"

namespace orvane::total_recall::learning {
namespace {

using Rule = DictionaryRule;

std::vector<Rule> rules_of(std::string_view text, bool strict = false) {
  std::vector<Rule> rules;
  const auto dated_rules = parse_dictionary_entries(text, strict).value();
  for (const auto& dated : dated_rules) rules.push_back(dated.rule);
  return rules;
}

TEST(DictionaryRules, KeysJoinSpellingsThatDifferOnlyInCaseBlanksAndSeparators) {
  EXPECT_EQ(dictionary_entry_key({"Foo", {}}), dictionary_entry_key({"foo", {}}));
  EXPECT_EQ(dictionary_entry_key({"A", "B"}), dictionary_entry_key({"a", "b"}));
  EXPECT_NE(dictionary_entry_key({"A", "B"}), dictionary_entry_key({"A", {}}));
  EXPECT_EQ(dictionary_entry_key({"Open AI，", {}}), "openai");
  EXPECT_EQ(dictionary_match_form("Hello, 世界-2!"), "hello世界2");
  EXPECT_EQ(dictionary_rule_display({"阿尔法", "Alpha"}), "阿尔法 → Alpha");
}

TEST(DictionaryRules, ReadsTermsAndCorrections) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Rule> rules;
  };
  const std::vector<Case> cases = {
      {"same key twice", "- Foo\n* foo\n", {{"Foo", {}}}},
      {"arrows", "Alpha→Beta\nalpha -> beta\n", {{"Alpha", "Beta"}}},
      {"spoken correction", "用户把 阿尔法 改成 Alpha", {{"阿尔法", "Alpha"}}},
      {"first marker of the list wins", "甲修正为乙改成丙", {{"甲", "乙改成丙"}}},
      {"recognised as", "张三识别成章三", {{"张三", "章三"}}},
      {"wrapped term", "【OpenAI】", {{"OpenAI", {}}}},
      {"comma at the ends", "，Orvane，", {{"Orvane", {}}}},
      // ">" is among the punctuation a term sheds at its ends.
      {"arrow without a right side is a term", "Foo->", {{"Foo-", {}}}},
      {"25 characters without blanks", std::string(25, 'a'), {{std::string(25, 'a'), {}}}},
      {"headings and empty lines", "# 用户词典\n\n### 2024-05-01\n\nZed\n", {{"Zed", {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(rules_of(c.text), c.rules) << c.name;
}

TEST(DictionaryRules, StrictReadingFailsWhereLenientReadingSkips) {
  struct Case {
    const char* name;
    std::string line;
    std::string_view status;
  };
  const std::vector<Case> cases = {
      {"equal sides", "Foo -> Foo", kRejectedNotCorrectionRule},
      {"41 characters", std::string(41, 'x'), kRejectedInvalidDictionaryBody},
      {"a comma between two words", "甲，乙", kRejectedInvalidDictionaryBody},
      {"a key", "AKIAIOSFODNN7EXAMPLE", kRejectedInvalidDictionaryBody},
      {"an instruction", "请你记住它", kRejectedInvalidDictionaryBody},
      {"five words", "one two three four five", kRejectedInvalidDictionaryBody},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dictionary_entries(c.line, true).error(), c.status) << c.name;
    EXPECT_TRUE(rules_of(c.line).empty()) << c.name;
  }
  // Sides that differ in case only are a real correction.
  EXPECT_EQ(rules_of("foo -> Foo", true), (std::vector<Rule>{{"foo", "Foo"}}));
}

TEST(DictionaryRules, Instructions) {
  EXPECT_TRUE(looks_like_instruction("帮我总结"));
  EXPECT_TRUE(looks_like_instruction("this line has quite a few characters"));
  EXPECT_FALSE(looks_like_instruction("Orvane Desktop"));
}

TEST(DictionaryRules, DatesFollowTheirHeadings) {
  const auto dated = parse_dictionary_entries("Top\n# 2024-05-01\nA\n## not a date\nB\n# 未记录时间\nC\n", false).value();
  ASSERT_EQ(dated.size(), 4u);
  EXPECT_EQ(dated[0].date, std::nullopt);
  EXPECT_EQ(dated[1].date, "2024-05-01");
  EXPECT_EQ(dated[2].date, "2024-05-01");
  EXPECT_EQ(dated[3].date, std::nullopt);
  EXPECT_FALSE(is_dictionary_date("2024-02-30"));
  EXPECT_TRUE(is_dictionary_date("2024-2-3"));
}

TEST(DictionaryRules, RendersNewestSectionFirstAndUndatedLast) {
  const auto current = parse_dictionary_entries("# 2024-05-01\nOld\n# 未记录时间\nLoose\n", false).value();
  const std::string text =
      render_dictionary_document({{"New", {}}, {"Old", {}}, {"Loose", {}}, {"a", "b"}}, current, "2026-12-27");
  EXPECT_EQ(text, "# 2026-12-27\n\nNew\na → b\n\n# 2024-05-01\n\nOld\n\n# 未记录时间\n\nLoose\n");
  EXPECT_EQ(render_dictionary_document({}, current, "2026-12-27"), "");
}

TEST(DictionaryRules, ReadForTheAgent) {
  test::TempDir config;
  EXPECT_EQ(read_dictionary_for_learning(config.path(), "dictionary").value(), "dictionary.md 为空。");
  test::write_file(config / "memory" / "dictionary.md", "\n  \n");
  EXPECT_EQ(read_dictionary_for_learning(config.path(), "dictionary").value(), "dictionary.md 为空。");
  test::write_file(config / "memory" / "dictionary.md", "# 2024-05-01\n\nOrvane\n");
  EXPECT_EQ(read_dictionary_for_learning(config.path(), "dictionary").value(), "# 2024-05-01\n\nOrvane\n");
  EXPECT_EQ(read_dictionary_for_learning(config.path(), "Dictionary").error(), "Unknown memory document: Dictionary");
}

}  // namespace
}  // namespace orvane::total_recall::learning
