// Output budgets by context window, the removal of inline data and minified
// lines, and the head-and-tail trimming goldens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/files/read_paging.h"
#include "agent_tools/tool_output_budget.h"
#include "core/text.h"

namespace orvane::agent {
namespace {

TEST(ToolOutputBudget, LimitsByContextWindow) {
  struct Case {
    std::uint64_t window;
    ToolOutputLimits limits;
  };
  for (const Case& c : std::vector<Case>{{1000, {2000, 24000}},
                                         {8000, {9600, 24000}},
                                         {10000, {12000, 24000}},
                                         {13333, {15999, 24000}},
                                         {32000, {16000, 24000}},
                                         {100000, {16000, 24000}},
                                         {127999, {16000, 24000}},
                                         {128000, {16000, 80000}},
                                         {199999, {16000, 80000}},
                                         {200000, {16000, 120000}}}) {
    EXPECT_EQ(tool_output_limits_for_window(c.window), c.limits) << c.window;
  }
  EXPECT_EQ(core::count_chars(kOmissionMarker), 63u);
  EXPECT_EQ(kOmissionMarker.size(), 69u);
}

TEST(ToolOutputBudget, DataUrlsOfTwoHundredBase64CharactersAreRemoved) {
  const std::string prefix = "data:image/png;base64,";
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string b199(199, 'A');
  const std::string b200 = std::string(198, 'Q') + "+=";
  for (const Case& c : std::vector<Case>{
           {"199 stay", "x " + prefix + b199 + " y", "x " + prefix + b199 + " y"},
           {"200 go, the rest stays", "x " + prefix + b200 + "!tail", "x [base64 data removed]!tail"},
           {"longest run", prefix + b200 + b200 + "\n", "[base64 data removed]\n"},
           {"media type across lines", "data:a\nb;base64," + b200, "[base64 data removed]"},
           {"empty media type", "data:;base64," + b200, "data:;base64," + b200},
           {"first ; decides", "data:a;b;base64," + b200, "data:a;b;base64," + b200},
           {"an inner data: matches later", "data:x data:image/gif;base64," + b200, "[base64 data removed]"},
           {"two, not overlapping", prefix + b200 + " " + prefix + b200, "[base64 data removed] [base64 data removed]"},
           {"case matters", "DATA:image/png;base64," + b200, "DATA:image/png;base64," + b200},
           {"no semicolon at all", "data:data:data:", "data:data:data:"},
       }) {
    EXPECT_EQ(remove_base64_data_urls(c.input), c.expected) << c.name;
  }
  EXPECT_EQ(sanitize_tool_output("read_file", prefix + b200), prefix + b200);
  EXPECT_EQ(sanitize_tool_output("read_knowledge_note", prefix + b200), prefix + b200);
  EXPECT_EQ(sanitize_tool_output("shell", prefix + b200), "[base64 data removed]");
}

TEST(ToolOutputBudget, LongLinesWithoutSpacesAreRemovedAndTheRestKeptByteForByte) {
  const std::string kept = std::string(1999, 'k') + "\r";  // 2,000 bytes with its "\r"
  const std::string removed(2001, 'r');
  const std::string spaced = std::string(2500, 's') + " " + std::string(2500, 's');
  EXPECT_EQ(sanitize_tool_output("shell", kept + "\n" + removed + "\n" + spaced + "\r\n\n"),
            kept + "\n[long binary/minified line removed]\n" + spaced + "\r\n\n");
  EXPECT_EQ(sanitize_tool_output("shell", ""), "");
  EXPECT_EQ(sanitize_tool_output("shell", "\n"), "\n");
  // A tab is no space; a "\r" counts towards the line.
  EXPECT_EQ(sanitize_tool_output("shell", std::string(1000, 't') + "\t" + std::string(1000, 't')), std::string(kLongBinaryLineMarker));
  EXPECT_EQ(sanitize_tool_output("shell", kept + "\r"), std::string(kLongBinaryLineMarker));
  EXPECT_EQ(sanitize_tool_output("shell", std::string(2000, 'k')), std::string(2000, 'k'));
  EXPECT_EQ(strip_long_binary_lines("a\n\nb\n"), (std::vector<std::string_view>{"a", "", "b", ""}));
}

// The golden of an output whose end reports an error: head, marker, tail, notice.
TEST(ToolOutputBudget, ErrorAtTheEndKeepsHeadAndTail) {
  std::string output;
  for (int line = 0;; ++line) {
    const std::string next = "line " + std::to_string(line) + " of the build log\n";
    if (output.size() + next.size() > 49900) break;
    output += next;
  }
  output.append(49900 - output.size(), '.');
  std::string last_line = "\nfatal: ERROR while linking, see above";
  last_line.append(100 - last_line.size(), '!');
  output += last_line;
  ASSERT_EQ(core::count_chars(output), 50000u);
  const std::string trimmed = truncate_tool_output(output, 16000);
  const std::string notice = "\n\n(Output truncated: 50000 \u2192 16000 chars)";
  ASSERT_EQ(core::count_chars(notice), 41u);
  ASSERT_THAT(trimmed, ::testing::EndsWith(notice));
  const std::size_t marker = trimmed.find(kOmissionMarker);
  ASSERT_NE(marker, std::string::npos);
  const std::string head = trimmed.substr(0, marker);
  const std::string tail = trimmed.substr(marker + kOmissionMarker.size(), trimmed.size() - marker - kOmissionMarker.size() - notice.size());
  // Head: 11,896 characters, cut back to its last line break.
  const std::string full_head = output.substr(0, 11896);
  EXPECT_EQ(head, full_head.substr(0, full_head.rfind('\n')));
  // Tail: the last 4,000 characters after their first line break.
  const std::string full_tail = output.substr(50000 - 4000);
  EXPECT_EQ(tail, full_tail.substr(full_tail.find('\n') + 1));
  EXPECT_LE(core::count_chars(trimmed), 16000u);
}

TEST(ToolOutputBudget, ProseKeepsItsHeadOnlyAndJsonItsTail) {
  std::string prose;
  while (prose.size() < 5000) prose += "The quick brown fox jumps over the lazy dog. ";
  prose.resize(5000);
  EXPECT_EQ(truncate_tool_output(prose, 2000), prose.substr(0, 1961) + "\n\n(Output truncated: 5000 \u2192 2000 chars)");

  // A line break late in the head cuts it there; an early one does not.
  std::string late = prose.substr(0, 1900) + "\n" + prose.substr(1901);
  EXPECT_EQ(truncate_tool_output(late, 2000), prose.substr(0, 1900) + "\n\n(Output truncated: 5000 \u2192 2000 chars)");
  std::string early = prose.substr(0, 100) + "\n" + prose.substr(101);
  EXPECT_THAT(truncate_tool_output(early, 2000), ::testing::StartsWith(early.substr(0, 1961)));

  // A JSON document keeps its tail though it names no tail word.
  std::string json = "{\"items\": [\n";
  while (json.size() < 30000) json += "  {\"name\": \"an item\", \"value\": 12345},\n";
  json += "  {\"name\": \"the last\"}\n]}\n  ";
  const std::string trimmed = truncate_tool_output(json, 16000);
  EXPECT_NE(trimmed.find(kOmissionMarker), std::string::npos);
  EXPECT_NE(trimmed.find("{\"name\": \"the last\"}\n]}\n  \n\n(Output truncated"), std::string::npos);
  // With a limit of 2,000 the budget never reaches the head-and-tail form.
  EXPECT_EQ(truncate_tool_output(json, 2000).find(kOmissionMarker), std::string::npos);
}

TEST(ToolOutputBudget, CutsFallBetweenCharacters) {
  std::string cjk;
  for (int i = 0; i < 3000; ++i) cjk += "汉";
  const std::string trimmed = truncate_tool_output(cjk, 2000);
  EXPECT_TRUE(core::checked_utf8(trimmed));
  EXPECT_EQ(core::count_chars(trimmed), 2000u);
  EXPECT_EQ(trimmed.substr(0, 1961 * 3), cjk.substr(0, 1961 * 3));
  // A notice longer than the limit leaves no head at all.
  EXPECT_EQ(truncate_tool_output("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz", 10),
            "\n\n(Output truncated: 62 \u2192 10 chars)");
}

}  // namespace
}  // namespace orvane::agent
