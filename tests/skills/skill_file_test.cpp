// SKILL.md texts: what the reader takes from a file as people and older
// versions write it, and what the writer emits so that every value reads back.
#include <gtest/gtest.h>

#include "skills/parser/skill_file.h"

namespace orvane::skills {
namespace {

constexpr std::string_view kYamlError = "Failed to parse YAML frontmatter: ";

struct ParseCase {
  std::string label;
  std::string text;
  std::string name_or_error;  // the name, or the whole error message
  std::string description;
  std::string body;
};

TEST(SkillFile, ReadsMetaAndBody) {
  const std::vector<ParseCase> cases = {
      {"plain", "---\nname: 周报\ndescription: 每周汇总\n---\n\n正文\n", "周报", "每周汇总", "正文\n"},
      {"leading blank lines and spaces", " \n\n  ---\nname: a\ndescription: b\n---\nx", "a", "b", "x"},
      {"number, empty value, extra keys", "---\nname: 123\ndescription:\nversion: [1, 2]\nmeta: {a: 1}\n---\nx", "123", "",
       "x"},
      {"null and boolean words keep their text", "---\nname: null\ndescription: ~\n---\n", "null", "~", ""},
      {"next key after an empty value", "---\ndescription:\nname: n\n---\n", "n", "", ""},
      {"quoted values", "---\nname: 'true'\ndescription: \"a: b\"\n---\n", "true", "a: b", ""},
      {"literal block", "---\nname: a\ndescription: |\n  one\n  two\nextra: 1\n---\n", "a", "one\ntwo\n", ""},
      {"dashes inside a line do not close", "---\nname: a---b\ndescription: x --- y\n---\nbody", "a---b", "x --- y",
       "body"},
      {"four dashes close, the fourth heads the body", "---\nname: a\ndescription: b\n----\nrest", "a", "b", "-\nrest"},
      {"CR LF keeps the closing line's break", "---\r\nname: a\r\ndescription: b\r\n---\r\n\r\nbody\r\n", "a", "b",
       "\r\n\r\nbody\r\n"},
      {"trailing blank lines and spaces stay", "---\nname: a\ndescription: b\n---\n\nbody  \n\n", "a", "b", "body  \n\n"},
      {"words after the opening dashes belong to the front matter", "--- name: a\ndescription: b\n---\n", "a", "b", ""},
      {"byte-order mark", "\xEF\xBB\xBF---\nname: a\ndescription: b\n---\n",
       "File does not start with frontmatter delimiter '---'", "", ""},
      {"empty text", "", "File does not start with frontmatter delimiter '---'", "", ""},
      {"dashes alone", "---", "Could not find closing frontmatter delimiter", "", ""},
      {"six dashes", "------", "Could not find closing frontmatter delimiter", "", ""},
      {"empty front matter", "---\n---\nbody", "Failed to parse YAML frontmatter: EOF while parsing a value", "", ""},
      {"missing description", "---\nname: a\nother: 1\n---\n", "Failed to parse YAML frontmatter: missing field `description`",
       "", ""},
      {"missing name", "---\ndescription: d\n---\n", "Failed to parse YAML frontmatter: missing field `name`", "", ""},
      {"repeated name", "---\nname: a\nname: b\ndescription: d\n---\n", "Failed to parse YAML frontmatter: duplicate field `name`",
       "", ""},
      {"sequence for a value", "---\nname: [a]\ndescription: d\n---\n",
       "Failed to parse YAML frontmatter: name: invalid type: sequence, expected a string", "", ""},
      {"not a mapping", "---\n- a\n- b\n---\n",
       "Failed to parse YAML frontmatter: invalid type: sequence, expected struct SkillMeta", "", ""},
  };
  for (const ParseCase& c : cases) {
    auto parsed = parse_skill_front_matter(c.text);
    if (c.name_or_error.starts_with("File") || c.name_or_error.starts_with("Could") ||
        c.name_or_error.starts_with(kYamlError)) {
      ASSERT_FALSE(parsed) << c.label;
      EXPECT_EQ(parsed.error(), c.name_or_error) << c.label;
      continue;
    }
    ASSERT_TRUE(parsed) << c.label << ": " << parsed.error();
    EXPECT_EQ(parsed->meta.name, c.name_or_error) << c.label;
    EXPECT_EQ(parsed->meta.description, c.description) << c.label;
    EXPECT_EQ(parsed->body, c.body) << c.label;
  }
}

TEST(SkillFile, YamlSyntaxErrorsAndSecondDocumentsFail) {
  for (const std::string text : {"---\nname: [a\ndescription: b\n---\n", "---\nname: a\ndescription: b\n...\nname: c\n---\n"}) {
    auto parsed = parse_skill_front_matter(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_TRUE(parsed.error().starts_with(kYamlError)) << parsed.error();
  }
}

TEST(SkillFile, WritesTheFileLineByLine) {
  EXPECT_EQ(write_skill_front_matter({"周报", "true"}, "\n  每周汇总  \n\n").value(),
            "---\nname: 周报\ndescription: 'true'\n---\n\n每周汇总");
  EXPECT_EQ(write_skill_front_matter({"a", "第一行\n第二行"}, "").value(),
            "---\nname: a\ndescription: |-\n  第一行\n  第二行\n---\n\n");
  EXPECT_EQ(write_skill_front_matter({"42", "- x"}, "b").value(), "---\nname: '42'\ndescription: \"- x\"\n---\n\nb");
  const std::string long_value(400, 'w');
  EXPECT_EQ(write_skill_front_matter({"a", long_value + " " + long_value}, "").value(),
            "---\nname: a\ndescription: " + long_value + " " + long_value + "\n---\n\n")
      << "never folded";
}

// Every value reads back as the same text, whatever a YAML reader would make of it plain.
TEST(SkillFile, EveryValueRoundTrips) {
  const std::vector<std::string> values = {
      "true", "FALSE", "yes", "off", "42", "-7", "0x1F", "0o17", "1.5", "1e3", ".inf", "-.Inf", ".nan", "1_000",
      "1:20", "~", "null", "NULL", "", "- x", "? q", ": c", "# c", "a #b", "a: b", "'quoted'", "\"dq\"", "@at", "`tick",
      "[a]", "{a}", "*star", "&amp", "!tag", "%pct", "|pipe", ">fold", "周报", "中文：冒号", " lead", "tail ",
      "tail\u3000", "multi\nline", "trailing\n", "two\n\nbreaks\n\n", "\n\nleading breaks", "  indented\nsecond",
      "first\n  indented", "   \nspaces line", "a\r\nb", "a\rb", "tab\tinside", "\ttab lead", "ctl\x01x", "nel\u0085x",
      "ls\u2028x", "日本語\n中文\n한국어", ".", "..", "-", "---", "...", "a\n---\nb",
  };
  for (const std::string& value : values) {
    for (const bool as_name : {true, false}) {
      const SkillMeta meta = as_name ? SkillMeta{value, "d"} : SkillMeta{"n", value};
      auto text = write_skill_front_matter(meta, "  body\n\n");
      ASSERT_TRUE(text) << text.error();
      auto back = parse_skill_front_matter(*text);
      ASSERT_TRUE(back) << *text << "\n" << back.error();
      EXPECT_EQ(back->meta.name, meta.name) << *text;
      EXPECT_EQ(back->meta.description, meta.description) << *text;
      EXPECT_EQ(back->body, "body") << *text;
    }
  }
}

}  // namespace
}  // namespace orvane::skills
