/*
 * Pins the built-in prompt texts, so that an unintended edit, a changed line ending or a lost line
 * shows up as a failed test. A parameterised test checks size, line count and the two outer lines
 * of each listed prompt; the tests after it look at single lines inside, found through lines_of.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/ai/builtin_prompts.h"

namespace orvane::config {
namespace {

// Keeps empty lines, and a final newline would yield one more empty line: "a\nb" gives two
// entries, "a\n" gives "a" and "". On the last line end is npos, and substr cuts the oversized
// length to what is left.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

struct PromptCase {
  const char* name;
  std::string_view text;
  // Bytes of UTF-8, not characters: a Chinese character here takes three.
  std::size_t bytes;
  std::size_t lines;
  std::string_view first_line;
  std::string_view last_line;
};

class BuiltinPrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(BuiltinPrompt, HasTheExactSizeAndShape) {
  const PromptCase& prompt = GetParam();
  EXPECT_EQ(prompt.text.size(), prompt.bytes);
  EXPECT_EQ(prompt.text.find('\r'), std::string_view::npos);
  EXPECT_EQ(prompt.text.find('\t'), std::string_view::npos);
  // Must come before back(), which is undefined on an empty view.
  ASSERT_FALSE(prompt.text.empty());
  EXPECT_NE(prompt.text.back(), '\n');
  const auto lines = lines_of(prompt.text);
  ASSERT_EQ(lines.size(), prompt.lines);
  EXPECT_EQ(lines.front(), prompt.first_line);
  EXPECT_EQ(lines.back(), prompt.last_line);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BuiltinPrompt,
    testing::Values(
        PromptCase{"correction", BUILTIN_CORRECTION_PROMPT, 738, 14, "你是一个语音转写文本纠正助手。",
                   "reason: 可选（若触发内容安全限制，说明原因）"},
        PromptCase{"organize", BUILTIN_ORGANIZE_PROMPT, 1606, 20, "你是语音输入文本整理器，不是对话助手。",
                   "- 直接输出最终文本，不添加任何前言、后缀或说明（禁止出现\"按照要求\"/\"根据规则\"/"
                   "\"整理结果如下\"/\"输出如下\"/\"原文如下\"/\"仅整理ASR\"等字眼；也不得把偏好内容复制进输出）"},
        PromptCase{"assistant", BUILTIN_ASSISTANT_PROMPT, 587, 10, "你是语音助手，运行在用户的桌面应用中。",
                   "你的输出将直接粘贴到用户的光标位置。如果提供了选中文本，输出会替换选中内容；"
                   "如果提供了输入框内容，输出会替换整个输入框。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltinPromptText, CorrectionPromptAsksForTheCorrectionFunction) {
  const auto lines = lines_of(BUILTIN_CORRECTION_PROMPT);
  // Indexes count from 0, so this is the eleventh of the prompt's 14 lines.
  EXPECT_EQ(lines[10], "调用一次名为 return_correction 的函数，参数：");
  EXPECT_EQ(lines[11], "status: \"ok\" 或 \"filtered\"");
  EXPECT_EQ(lines[6], "- 替换规则 `A → B` 只有当 ASR 原文完整出现 A 时才替换为 B；不做近音匹配、语义联想或范围扩大");
}

TEST(BuiltinPromptText, OrganizeExamplesAreIndentedByTwoBlanks) {
  const auto lines = lines_of(BUILTIN_ORGANIZE_PROMPT);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool example = i >= 16 && i <= 18;
    EXPECT_EQ(lines[i].starts_with("  输入："), example) << "line " << i + 1;
  }
  EXPECT_EQ(lines[18], "  输入：什么是 React Hooks？ → 输出：什么是 React Hooks？");
}

TEST(BuiltinPromptText, NormalizationRulesAreTwoRulesTheSecondWithAnEmptyReplacement) {
  // The newline separates the rules. Nothing follows the second arrow, so a full stop at the end
  // of the text, 。 or ., is replaced by nothing.
  EXPECT_EQ(DEFAULT_NORMALIZATION_RULES, "代替语音输入法 => Orvane语音输入法\n[。.]$ =>");
}

}  // namespace
}  // namespace orvane::config
