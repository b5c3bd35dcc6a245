// The text formats inside memory documents: note front matter, and the
// dictionary lines that become speech hotwords and correction-prompt lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memory/parser/dictionary_text.h"
#include "memory/parser/frontmatter.h"

namespace orvane::memory {
namespace {

struct FrontmatterCase {
  const char* name;
  std::string text;
  std::optional<std::string> description;
  std::string body;
};

TEST(NoteFrontmatter, SplitsDescriptionAndBody) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<FrontmatterCase> cases = {
      {"plain block", "---\ndescription: hello\n---\n\nBody", "hello", "Body"},
      {"byte-order mark and blank lines first", bom + "\n\n---\ndescription: hello\n---\n\nBody", "hello", "Body"},
      {"blank description", "---\ndescription: '  '\n---\nBody", std::nullopt, "Body"},
      {"empty block is not YAML", "---\n---\nBody", std::nullopt, "---\n---\nBody"},
      {"never closed", "---\ndescription: x\nBody", std::nullopt, "---\ndescription: x\nBody"},
      {"four closing dashes", "---\ndescription: x\n----\nBody", "x", "-\nBody"},
      {"malformed YAML", "---\ndescription: [x\n---\nBody", std::nullopt, "---\ndescription: [x\n---\nBody"},
      {"other keys ignored", "---\ntags: [a]\ndescription: ' d '\n---\nBody", "d", "Body"},
      {"blanks before the first body line stay", "---\ndescription: x\n---\r\n\r\n  Body", "x", "  Body"},
      {"no block at all", "# Title\ntext", std::nullopt, "# Title\ntext"},
      {"line ends of CR LF", "---\r\ntitle: t\r\ndescription: 会议 \r\n---\r\nBody\r\n", "会议", "Body\r\n"},
      {"a comment in the block", "---\ndescription: a # note\n---\nBody", "a", "Body"},
      {"a block scalar", "---\ndescription: |\n  two\n  lines\n---\nBody", "two\nlines", "Body"},
      {"an ideographic space trimmed", "---\ndescription: \u3000说明\u3000\n---\nBody", "说明", "Body"},
      {"null description", "---\ndescription: ~\n---\nBody", std::nullopt, "Body"},
  };
  for (const auto& c : cases) {
    const NoteFrontmatter parsed = parse_note_frontmatter(c.text);
    EXPECT_EQ(parsed.description, c.description) << c.name;
    EXPECT_EQ(parsed.body, c.body) << c.name;
  }
}

// The scan that spares the listing the YAML parser must answer as the
// parser does wherever it answers at all, and must answer for the blocks
// notes usually hold.
TEST(NoteFrontmatter, TheScanReadsSimpleBlocksAsTheParserDoes) {
  struct BlockCase {
    const char* yaml;
    bool scanned;
  };
  const std::vector<BlockCase> cases = {
      {"\ndescription: hello", true},
      {"\r\ndescription: hello\r", true},
      {"\ndescription:   spaced  out   ", true},
      {"\ndescription: 会议记录：第3篇", true},
      {"\ndescription: \"双引号 it's\"", true},
      {"\ndescription: 'single ''quoted'' \"x\"'  ", true},
      {"\ndescription: \"escaped \\\" quote\"", false},
      {"\ndescription: \"a\" # comment", false},
      {"\ndescription: a # comment", false},
      {"\ndescription: a#b", true},
      {"\ndescription: http://example.com/a:b", true},
      {"\ndescription: a: b", false},
      {"\ndescription: ends:", false},
      {"\ndescription:", true},
      {"\ndescription: ~", true},
      {"\ndescription: null", true},
      {"\ndescription: NULL", true},
      {"\ndescription: nULL", true},
      {"\ndescription: true", true},
      {"\ndescription: 0x1F", true},
      {"\ndescription: 1e3", true},
      {"\ndescription: |\n  block\n  scalar", false},
      {"\ndescription: >-\n  folded", false},
      {"\ndescription: first\n  continued", false},
      {"\ndescription: [a, b]", false},
      {"\ndescription: {a: b}", false},
      {"\ndescription: &anchor x", false},
      {"\ndescription: !tag x", false},
      {"\ndescription: - x", false},
      {"\ndescription: a, b [c] {d}", true},
      {"\ndescription:\ttab", false},
      {"\ndescription: x\ndescription: y", false},
      {"\n# comment\ndescription: x", false},
      {"\ntitle: t\n\ndescription: d\ntags: x y", true},
      {"\ntags: [a]\ndescription: d", false},
      {"\nonly: other", true},
      {"\n\n", false},
      {"", false},
      {" trailing after dashes\ndescription: x", false},
      {"\n  indented: x", false},
      {"\ndescription: \"unclosed", false},
      {"\ndescription: 'unclosed", false},
      {"\ndescription: x\r\rx", false},
      {"\ndescription: line\xE2\x80\xA8separator", false},
      {"\ndescription: \xC2\x85next line", false},
      {"\ndescription: \xEF\xBB\xBF" "bom", false},
      {"\ndescription: \xFF broken", false},
      {"\ndescription: non\xC2\xA0" "breaking", true},
      {"\n...", false},
      {"\n%YAML 1.2", false},
  };
  for (const auto& c : cases) {
    const auto scanned = scan_simple_frontmatter(c.yaml);
    EXPECT_EQ(scanned.has_value(), c.scanned) << c.yaml;
    if (scanned) {
      EXPECT_EQ(*scanned, parse_frontmatter_yaml(c.yaml)) << c.yaml;
    }
  }
  // Every short value over characters that mean something to YAML, as the
  // description and as another key's value.
  const std::vector<std::string> alphabet = {"a", " ", "#", ":", "'", "\"", "-", "~", "\\", "[", ",",
                                             "{", "é", ".", "!", "&", "|", "%", "?", "\r"};
  std::vector<std::string> values;
  for (const auto& x : alphabet) {
    values.push_back(x);
    for (const auto& y : alphabet) {
      values.push_back(x + y);
      for (const auto& z : alphabet) values.push_back(x + y + z);
    }
  }
  for (const std::string& value : values) {
    for (const std::string& yaml : {"\ndescription: " + value, "\nkey: " + value + "\ndescription: d"}) {
      if (const auto scanned = scan_simple_frontmatter(yaml)) {
        EXPECT_EQ(*scanned, parse_frontmatter_yaml(yaml)) << yaml;
      }
    }
  }
}

TEST(NoteFrontmatter, RenderedTextReadsBackAndABodyOpeningWithDashesSurvives) {
  EXPECT_EQ(render_note_with_frontmatter(std::nullopt, "Body"), "Body");
  EXPECT_EQ(render_note_with_frontmatter(" \t", "Body"), "Body");
  EXPECT_EQ(render_note_with_frontmatter("  hello  ", "Body"), "---\ndescription: hello\n---\nBody");
  for (const std::string description : {"a: b # c", "多行\n描述", "'quoted' \"twice\"", "- dash"}) {
    const std::string text = render_note_with_frontmatter(description, "---\nstill body\n");
    const NoteFrontmatter parsed = parse_note_frontmatter(text);
    EXPECT_EQ(parsed.description, description) << text;
    EXPECT_EQ(parsed.body, "---\nstill body\n") << text;
  }
}

TEST(DictionaryText, NoteLinesBecomeListItems) {
  const struct {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"\n  \n# a\n  ## b\n", {}},
      {"# 标题\n\n- 甲\n* 乙\n   丙 丁  \n", {"- 甲", "- 乙", "- 丙 丁"}},
      {"-*-\u3000词\n--*", {"- 词", "- "}},
      {"**粗体**开头", {"- 粗体**开头"}},
      {"- #标签", {"- #标签"}},
      {"1. 第一\n\u2022 圆点", {"- 1. 第一", "- \u2022 圆点"}},
      {"甲\r\n乙\r\n", {"- 甲", "- 乙"}},
      {"甲\r乙", {"- 甲\r乙"}},
  };
  for (const auto& c : cases) EXPECT_EQ(note_lines_to_list_items(c.text), c.items) << c.text;
}

TEST(DictionaryText, LinesGiveHotwordsAndPromptLines) {
  struct Row {
    const char* line;
    std::vector<std::string> terms;
    std::string prompt;
  };
  const std::vector<Row> rows = {
      {"- 张三", {"张三"}, "- 张三"},
      {"* foo -> bar", {"bar"}, "- foo -> bar"},
      {"# heading", {}, ""},
      {"baz => qux => quux", {"qux => quux"}, "- baz => qux => quux"},
      {"A →", {"A →"}, "- A →"},
      {"→ B", {"→ B"}, "- → B"},
      {"-> x", {"> x"}, "- > x"},
      {"- # tag", {}, "- # tag"},
      {"-", {}, "- "},
      {"  k8s → Kubernetes  ", {"Kubernetes"}, "- k8s → Kubernetes"},
      {"a -> b → c", {"c"}, "- a -> b → c"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse_dictionary_markdown(row.line), row.terms) << row.line;
    EXPECT_EQ(format_dictionary_for_prompt(row.line), row.prompt) << row.line;
  }
}

TEST(DictionaryText, WholeFileKeepsOrderDropsDuplicateTermsButKeepsPromptLines) {
  const std::string text = "# 用户词典\r\n- 张三\r\n\r\n* foo -> bar\n- 张三\nbar\n";
  EXPECT_EQ(parse_dictionary_markdown(text), (std::vector<std::string>{"张三", "bar"}));
  EXPECT_EQ(format_dictionary_for_prompt(text), "- 张三\n- foo -> bar\n- 张三\n- bar");
  EXPECT_EQ(format_dictionary_for_prompt("\n# only a heading\n"), "");
  EXPECT_EQ(split_dictionary_replacement(" a => "), std::nullopt);
  EXPECT_EQ(split_dictionary_replacement("x → y -> z"), (std::pair<std::string, std::string>{"x", "y -> z"}));
}

}  // namespace
}  // namespace orvane::memory
