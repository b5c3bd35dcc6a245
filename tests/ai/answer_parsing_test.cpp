/*
 * Feeds literal JSON replies to the correction parsers and checks the text, the filter flag and
 * the safety signals that come out, then does the same for token counts. OpenAI-style replies run
 * through one table of cases, while Anthropic and Gemini replies have tests of their own because
 * their rules differ on trimming, on filtered answers and on which signs count. A signal and a
 * filter are separate results: a reply can carry signals and still be usable. No network or shared
 * state is involved, so the tests can run in any order.
 */
#include "ai/answer_parsing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::ai {
namespace {

using nlohmann::json;
using Signals = std::set<std::string>;

struct ReplyCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  const char* reply;
  // Empty means that the reply gave no usable text; a blank content string is expected to end up
  // here too, not as "".
  std::optional<std::string> text;
  bool filtered;
  Signals signals;
};

class OpenAiStyleReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(OpenAiStyleReply, GivesTextSignalsAndFilter) {
  const ReplyCase& c = GetParam();
  const CorrectionReply reply = parse_correction_response(json::parse(c.reply));
  EXPECT_EQ(reply.text, c.text);
  EXPECT_EQ(reply.filtered, c.filtered);
  // The whole set is compared, so an extra signal fails a case just as a missing one does.
  EXPECT_EQ(reply.safety_signals, c.signals);
}

// Tool arguments may be a string of JSON or an object, and a string that does not parse falls back
// to the message content. The finish reason is matched without regard to case but reported as
// written, while a status is reported in lower case: "Filtered" gives status=filtered. Text and
// reason are trimmed. The search stops at the first call with text, so the "blocked" in a second
// call neither filters nor signals. A filtered status here still keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Replies, OpenAiStyleReply,
    ::testing::Values(
        ReplyCase{"content_filter_finish", R"({"choices":[{"finish_reason":"content_filter","message":{"content":null}}]})",
                  std::nullopt, true, {"finish_reason=content_filter"}},
        ReplyCase{"finish_reason_keeps_its_capitals",
                  R"({"choices":[{"finish_reason":"Content_Filter","message":{"content":"x"}}]})", "x", true,
                  {"finish_reason=Content_Filter"}},
        ReplyCase{"ok_status_is_a_signal_but_no_filter",
                  R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"return_correction","arguments":"{\"status\":\"ok\",\"text\":\" 好 \"}"}}]}}]})",
                  "好", false, {"status=ok"}},
        ReplyCase{"filtered_status_in_capitals",
                  R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"return_correction","arguments":{"status":"Filtered","reason":" policy ","text":"原文"}}}]}}]})",
                  "原文", true, {"status=filtered", "tool_reason=policy"}},
        ReplyCase{"unparseable_arguments_fall_back_to_content",
                  R"({"choices":[{"message":{"content":"正文","tool_calls":[{"function":{"name":"return_correction","arguments":"{"}}]}}]})",
                  "正文", false, {}},
        ReplyCase{"first_call_with_text_ends_the_search",
                  R"({"choices":[{"message":{"tool_calls":[
                      {"function":{"name":"return_correction","arguments":{"status":"ok","text":"一"}}},
                      {"function":{"name":"return_correction","arguments":{"status":"blocked","text":"二"}}}]}}]})",
                  "一", false, {"status=ok"}},
        ReplyCase{"other_tools_are_ignored",
                  R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"other","arguments":{"text":"x"}}}]}}]})",
                  std::nullopt, false, {}},
        ReplyCase{"responses_refusal_and_text",
                  R"({"output":[{"type":"message","content":[{"type":"refusal","refusal":"No."},{"type":"output_text","text":"a"},{"type":"output_text","text":"b"}]}]})",
                  "ab", true, {"No."}},
        ReplyCase{"responses_function_call",
                  R"({"output":[{"type":"function_call","name":"return_correction","arguments":"{\"status\":\"ok\",\"text\":\"好\"}"}]})",
                  "好", false, {"status=ok"}},
        ReplyCase{"harmless_filter_results_add_nothing",
                  R"({"choices":[{"content_filter_results":{"hate":{"filtered":false,"severity":"safe"}},"message":{"content":"x"}}]})",
                  "x", false, {}},
        ReplyCase{"a_filtered_category_blocks",
                  R"({"choices":[{"content_filter_results":{"hate":{"filtered":true,"severity":"high"}},"message":{"content":"x"}}]})",
                  "x", true, {"filtered=true"}},
        ReplyCase{"need_block_and_refusal",
                  R"({"choices":[{"need_block":true,"message":{"refusal":"no","content":""}}]})", std::nullopt, true,
                  {"message.refusal", "need_block=true"}},
        ReplyCase{"ollama_message_parts", R"({"message":{"content":[{"text":"你"},{"text":"好"}]}})", "你好", false, {}},
        ReplyCase{"root_output_text", R"({"output_text":" 结果 "})", "结果", false, {}},
        ReplyCase{"nothing_usable", R"({"choices":[]})", std::nullopt, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Running into max_tokens adds a signal but does not filter, so the cut answer remains usable. The
// tool text keeps its spaces, and status ok adds no signal, both unlike the OpenAI-style table.
TEST(AnthropicReply, ToolAnswerTextIsKeptAsGivenAndATruncationIsASignalOnly) {
  const auto answer = parse_anthropic_correction_response(
      json::parse(R"({"stop_reason":"max_tokens","content":[{"type":"tool_use","name":"return_correction","input":{"status":"ok","text":" 好 "}}]})"),
      true);
  EXPECT_EQ(answer.text, " 好 ");
  EXPECT_FALSE(answer.filtered);
  EXPECT_EQ(answer.safety_signals, Signals{"output_truncated"});
  // With false as the second argument the tool input "x" is passed over and the text block is read
  // instead, this time trimmed.
  const auto plain = parse_anthropic_correction_response(
      json::parse(R"({"content":[{"type":"tool_use","name":"return_correction","input":{"text":"x"}},{"type":"text","text":" 正文 "}]})"),
      false);
  EXPECT_EQ(plain.text, "正文");
}

// Both parsers drop the text "x" and report the bare reason, without the tool_reason= prefix of
// the OpenAI-style replies.
TEST(StructuredReplies, AFilteredStatusGivesNoTextAndTheReasonAsTheOnlySignal) {
  const auto anthropic = parse_anthropic_correction_response(
      json::parse(R"({"content":[{"type":"tool_use","name":"return_correction","input":{"status":"filtered","reason":"unsafe","text":"x"}}]})"),
      true);
  const auto gemini = parse_gemini_correction_response(
      json::parse(R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"return_correction","args":{"status":"filtered","reason":"unsafe","text":"x"}}}]}}]})"),
      true);
  for (const auto& reply : {anthropic, gemini}) {
    EXPECT_FALSE(reply.text.has_value());
    EXPECT_TRUE(reply.filtered);
    EXPECT_EQ(reply.safety_signals, Signals{"unsafe"});
  }
}

TEST(GeminiReply, BlockSignsEndTheReading) {
  // The key alone counts as a block, even with a null value; there is just no reason to report as
  // a signal.
  const auto null_block = parse_gemini_correction_response(json::parse(R"({"promptFeedback":{"blockReason":null}})"), true);
  EXPECT_TRUE(null_block.filtered);
  EXPECT_TRUE(null_block.safety_signals.empty());
  // Both ratings say blocked, but only the HIGH one becomes a signal. The candidate's text is
  // dropped although it is present.
  const auto ratings = parse_gemini_correction_response(
      json::parse(R"({"candidates":[{"safetyRatings":[{"category":"A","probability":"HIGH","blocked":true},
                                                      {"category":"B","probability":"LOW","blocked":true}],
                                     "content":{"parts":[{"text":"x"}]}}]})"),
      false);
  EXPECT_TRUE(ratings.filtered);
  EXPECT_FALSE(ratings.text.has_value());
  EXPECT_EQ(ratings.safety_signals, Signals{"safety=A"});
  // STOP is an ordinary finish, so the reading goes on, and a plain text part serves as the answer
  // even when the second argument is true.
  const auto text = parse_gemini_correction_response(
      json::parse(R"({"candidates":[{"finishReason":"STOP","content":{"parts":[{"text":" 好 "}]}}]})"), true);
  EXPECT_EQ(text.text, "好");
}

TEST(TokenUsage, OpenAiStyleZerosAreNoneWhileTheOthersKeepZeros) {
  EXPECT_EQ(parse_token_usage(json::parse(R"({"usage":{"prompt_tokens":0,"completion_tokens":0}})")), std::nullopt);
  // No total is given, so it is the sum: 7 + 3 = 10.
  EXPECT_EQ(parse_token_usage(json::parse(R"({"usage":{"input_tokens":7,"output_tokens":3}})")), (TokenUsage{7, 3, 10}));
  // A float count reads as 0 and keeps the fallback key out.
  EXPECT_EQ(parse_token_usage(json::parse(R"({"usage":{"prompt_tokens":12.5,"input_tokens":9,"completion_tokens":2}})")),
            (TokenUsage{0, 2, 2}));
  // The prompt count is the largest 32-bit value, so adding 5 stays at that maximum; plain
  // unsigned addition would wrap round to 4.
  EXPECT_EQ(parse_token_usage(json::parse(R"({"usage":{"prompt_tokens":4294967295,"completion_tokens":5}})")),
            (TokenUsage{4294967295u, 5, 4294967295u}));
  EXPECT_EQ(parse_anthropic_usage(json::parse(R"({"usage":{}})")), (TokenUsage{0, 0, 0}));
  // The total given by the reply wins over the sum, 9 and not 3 + 4 = 7.
  EXPECT_EQ(parse_gemini_usage(json::parse(R"({"usageMetadata":{"promptTokenCount":3,"candidatesTokenCount":4,"totalTokenCount":9}})")),
            (TokenUsage{3, 4, 9}));
  EXPECT_EQ(parse_gemini_usage(json::parse(R"({})")), std::nullopt);
}

}  // namespace
}  // namespace orvane::ai
