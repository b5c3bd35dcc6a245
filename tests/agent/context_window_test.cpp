// Token estimates, the context-window table, overflow phrases and the
// pruning of images the model has already seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/context_window.h"
#include "log/log.h"

namespace orvane::agent {
namespace {

using json::Value;

// Each character class is divided by its own rate and rounded up before the sums are added. In
// "abcdé中" the four ASCII letters give 1, the accented letter 1 and the Chinese character 1, so 3.
TEST(TokenEstimate, CountsEachCharacterClassRoundedUpByItself) {
  struct Case {
    const char* text;
    std::uint64_t tokens;
  };
  // The rows fit four ASCII characters to a token and three CJK characters to two tokens: "abcde"
  // is 5/4, rounded up to 2, and "中文字符" is 4/1.5, rounded up to 3. Kana, Hangul and the
  // ideographic full stop count at the CJK rate, so six of them give 4. Bytes that are not valid
  // UTF-8 still cost something instead of failing.
  const Case cases[] = {
      {"", 0},           {"abcd", 1},         {"abcde", 2},        {"中", 1},       {"中文", 2},
      {"中文字", 2},     {"中文字符", 3},     {"é", 1},            {"éè", 1},       {"ひらカナ한。", 4},
      {"ａ", 1},         {"abcdé中", 3},      {"😀😀😀", 2},       {"\xff\xfe", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(estimate_text_tokens(c.text), c.tokens) << c.text;
}

TEST(TokenEstimate, MessagesCountContentPartsAndToolCalls) {
  // The text "abcde" costs 2 tokens and the image a flat 1500, whatever its URL holds, which makes
  // the 1502 expected below.
  const Value text_and_image = {{"role", "user"},
                                {"content", Value::array({{{"type", "text"}, {"text", "abcde"}},
                                                          {{"type", "image_url"}, {"image_url", {{"url", "x"}}}}})}};
  Value with_calls = text_and_image;
  with_calls["tool_calls"] = Value::array({{{"id", "c"}}});  // [{"id":"c"}] is 12 ASCII characters
  struct Case {
    const char* name;
    std::vector<Value> messages;
    std::uint64_t tokens;
  };
  const std::vector<Case> cases = {
      {"text part and image", {text_and_image}, 1502},
      {"tool calls add their compact JSON", {with_calls}, 1502 + 3},
      {"plain string content, role not counted", {{{"role", "assistant"}, {"content", "abcdefgh"}}}, 2},
      {"other part types count their JSON text",
       {{{"content", Value::array({{{"type", "file"}, {"id", 7}}})}}},  // {"id":7,"type":"file"} = 22
       6},
      {"a text part whose text is no text counts 0", {{{"content", Value::array({{{"type", "text"}, {"text", 5}}})}}}, 0},
      {"null content counts 1", {{{"role", "assistant"}, {"content", nullptr}}}, 1},
      {"messages that are no objects and absent content", {Value(3), {{"role", "tool"}}}, 0},
      {"non-ASCII stays raw in JSON text", {{{"content", Value::array({Value("中文字")})}}}, 2 + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(estimate_message_tokens(c.messages), c.tokens) << c.name;
  EXPECT_EQ(estimate_message_tokens({}), 0u);
}

// Row order decides the result where one name fits several rows, so a narrower row has to stand
// before the wider one. Moving a row in the table can change windows without any error.
TEST(ContextWindow, FirstMatchingRowWins) {
  struct Case {
    const char* model;
    std::uint64_t window;
  };
  // "gpt-5.5-mini" must get 400000 and not the 1000000 of "gpt-5.5", and "gpt-4o-mini" 128000 and
  // not the 8192 of the gpt-4 family. Letter case is ignored, and "some-k2-model" shows that a
  // match may lie inside the name. A name that fits no row, the empty one included, gets 32000.
  const Case cases[] = {
      {"gpt-4o-mini", 128000},         {"GPT-4O-Mini", 128000},        {"gpt-4.1-mini", 1000000},
      {"gpt-5.5-mini", 400000},        {"gpt-5.4-MINI", 400000},       {"gpt-5.5", 1000000},
      {"gpt-5-codex", 400000},         {"gpt-4-turbo", 8192},          {"gpt-3.5-turbo", 16385},
      {"claude-opus-4-7", 1000000},    {"claude-sonnet-4.6", 1000000}, {"claude-3-5-haiku", 200000},
      {"claude-2", 100000},            {"gemini-2.5-pro", 1000000},    {"grok-4.5", 500000},
      {"deepseek-v4-chat", 1024000},   {"deepseek-chat", 128000},      {"qwen-plus-latest", 1000000},
      {"qwen2.5-72b", 131072},         {"kimi-k2.5", 256000},          {"kimi-k2-0905", 128000},
      {"some-k2-model", 128000},       {"moonshot-v1", 128000},        {"glm-5.2", 1000000},
      {"glm-4.7", 200000},             {"glm-4-plus", 128000},         {"doubao-seed-1.6", 256000},
      {"doubao-pro", 128000},          {"MiniMax-M3", 1000000},        {"minimax-m2.5", 200000},
      {"minimax-text", 128000},        {"mimo-v2", 1000000},           {"step-3-7", 256000},
      {"kestova-fast", 1000000},       {"orvane-pro", 256000},         {"ORVANE_MEMBER", 256000},
      {"llama-3-70b", 32000},          {"", 32000},
  };
  for (const auto& c : cases) EXPECT_EQ(model_context_window(c.model), c.window) << c.model;
}

// The plain lookup gives the default silently, while the wrapper logs as well. The warning is not
// remembered per model: two calls with the same name log two lines.
TEST(ContextWindow, UnknownModelWarnsOnEveryCallButTheLookupNever) {
  log::Capture capture;
  EXPECT_EQ(model_context_window("Llama-3-70B"), 32000u);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(context_window_for_model("Llama-3-70B"), 32000u);
  EXPECT_EQ(context_window_for_model("Llama-3-70B"), 32000u);
  EXPECT_EQ(context_window_for_model("gpt-4o"), 128000u);
  const std::string warning =
      "[Compaction] Unrecognized model 'Llama-3-70B', defaulting to 32K context — add a branch in "
      "MODEL_CONTEXT_RULES if this model supports more";
  // The two equal lines come from the two unknown lookups; the known model after them adds none.
  // The name appears as the caller wrote it, not lowered for matching.
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{warning, warning}));
  EXPECT_EQ(capture.lines()[0].level, log::Level::warn);
}

// Both checks search inside the text without regard to case: a prefix before the member name or
// words around an overflow phrase do no harm. An error status with no such phrase is not taken for
// an overflow.
TEST(ContextWindow, MemberModelsAndOverflowPhrases) {
  EXPECT_TRUE(is_member_flash_model("Orvane-Flash"));
  EXPECT_TRUE(is_member_flash_model("x/ORVANE_MEMBER-1"));
  EXPECT_FALSE(is_member_flash_model("orvane-lite"));
  EXPECT_FALSE(is_member_flash_model("gpt-4o"));

  EXPECT_TRUE(is_context_overflow_error(R"(API error 400: {"error":{"code":"context_length_exceeded"}})"));
  EXPECT_TRUE(is_context_overflow_error("This model's MAXIMUM CONTEXT LENGTH is 8192 tokens"));
  EXPECT_TRUE(is_context_overflow_error("API error 400: max_tokens must be at most 4096"));
  EXPECT_TRUE(is_context_overflow_error("413 Request Too Large"));
  EXPECT_FALSE(is_context_overflow_error("API error 500: internal server error"));
}

Value image_part() { return {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,AAAA"}}}}; }
Value user_with_image(const char* text) {
  return {{"role", "user"}, {"content", Value::array({{{"type", "text"}, {"text", text}}, image_part()})}};
}
Value assistant(const char* text) { return {{"role", "assistant"}, {"content", text}}; }

// `turns` completed turns, each a user message with an image, a tool result
// with an image and an assistant answer carrying an image of its own.
std::vector<Value> conversation(int turns) {
  // The system message takes index 0, so turn i (from 0) has its user message at 1 + 3i, its tool
  // result at 2 + 3i and its answer at 3 + 3i. The indexes used in the pruning test rest on this
  // layout.
  std::vector<Value> out{{{"role", "system"}, {"content", "s"}}};
  for (int i = 0; i < turns; ++i) {
    out.push_back(user_with_image("look"));
    out.push_back({{"role", "tool"}, {"tool_call_id", "c"}, {"content", Value::array({image_part()})}});
    out.push_back({{"role", "assistant"}, {"content", Value::array({image_part()})}});
  }
  return out;
}

// With three completed turns nothing is old enough to prune, and the false result goes with an
// unchanged list. A fourth turn makes the first one eligible.
TEST(ProcessedImages, OnlyTurnsBeforeTheThreeMostRecentLoseTheirImages) {
  auto three = conversation(3);
  const auto untouched = three;
  EXPECT_FALSE(strip_processed_images(three));
  EXPECT_EQ(three, untouched);

  auto four = conversation(4);
  EXPECT_EQ(count_completed_turns(four), 4u);
  // Four turns with three images each make 12. Pruning replaces the user's and the tool's image of
  // the first turn, so 10 remain.
  EXPECT_EQ(count_image_blocks(four), 12u);
  log::Capture capture;
  EXPECT_TRUE(strip_processed_images(four));
  const Value placeholder = {{"type", "text"}, {"text", "[image data removed - already processed by model]"}};
  EXPECT_EQ(four[1]["content"][1], placeholder);
  EXPECT_EQ(four[2]["content"][0], placeholder);
  EXPECT_EQ(four[3]["content"][0], image_part());  // assistant images are never replaced
  EXPECT_EQ(four[4]["content"][1], image_part());  // the second completed turn keeps its images
  EXPECT_EQ(count_image_blocks(four), 10u);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"[Compaction] Pruned 2 old image block(s) from history"});
  // The pruned tool message now holds just the placeholder, whose 49 ASCII characters make 12.25
  // and so 13 tokens, against 1500 for the image it replaced.
  EXPECT_EQ(estimate_message_tokens(std::span(four).subspan(2, 1)), 13u);

  const auto once = four;
  // A second pass finds no image left to replace in the old turn, since the placeholder is a text
  // part and the assistant's image does not count. It therefore reports no change.
  EXPECT_FALSE(strip_processed_images(four));
  EXPECT_EQ(four, once);
}

// A turn counts as completed once an assistant message answers it; an opened turn without an
// answer adds nothing.
TEST(ProcessedImages, CompletedTurnRules) {
  const Value user = {{"role", "user"}, {"content", "u"}};
  const Value tool = {{"role", "tool"}, {"content", "t"}};
  struct Case {
    const char* name;
    std::vector<Value> messages;
    std::size_t turns;
  };
  // In the third row the leading tool message opens a turn that "a" completes, and the user
  // message opens the second, which "b" completes. In the fourth row the later tool message opens
  // nothing, so "b" still belongs to the first turn and the count stays 1.
  const std::vector<Case> cases = {
      {"assistant before any user belongs to no turn",
       {{{"role", "system"}}, assistant("a"), user, assistant("b")},
       1},
      {"a user answered only by tools completes nothing", {user, tool, tool}, 0},
      {"a leading tool message opens a turn", {tool, assistant("a"), user, assistant("b")}, 2},
      {"only the first tool message opens one", {tool, assistant("a"), tool, assistant("b")}, 1},
      {"messages without a text role are passed over",
       {user, {{"role", 5}}, {{"content", "x"}}, assistant("a")},
       1},
  };
  for (const auto& c : cases) EXPECT_EQ(count_completed_turns(c.messages), c.turns) << c.name;
}

}  // namespace
}  // namespace orvane::agent
