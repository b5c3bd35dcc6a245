// The agent conversation's messages and the loop guards that read them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/messages.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::agent {
namespace {

using json::Value;
using ::testing::ElementsAre;

// Builds the expected image part with the JPEG type. Where a test gives no usable mime, comparing
// with this part also checks that JPEG is the default.
Value image(std::string_view data) {
  return Value{{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64," + std::string(data)}}}};
}

TEST(AgentMessages, FirstUserMessageInBothForms) {
  // Whitespace alone counts as no image data, so the message stays a plain string instead of
  // becoming a list of parts.
  const std::vector<ContextImage> blank = {{"  \n", "当前屏幕", std::nullopt}};
  EXPECT_EQ(user_message_with_images("hi", {}), Value("hi"));
  EXPECT_EQ(user_message_with_images("hi", blank), Value("hi"));
  EXPECT_EQ(user_message_with_visual_context("hi", blank), Value("hi")) << "no wrapping without an image";

  // With a single image the context text uses a fixed sentence: the end of this label, 按键瞬间, does
  // not reach it. The text part comes before the image.
  const std::vector<ContextImage> one = {{"AAA", "当前屏幕，按键瞬间", std::nullopt}};
  EXPECT_EQ(user_message_with_images("hi", one), (Value{{{"type", "text"}, {"text", "hi"}}, image("AAA")}));
  EXPECT_EQ(user_message_with_visual_context("回复他", one),
            (Value{{{"type", "text"}, {"text", "用户指令：\n回复他\n\n视觉上下文：\n图片 1：当前屏幕，作为主要依据。"}}, image("AAA")}));

  // The blank second entry is dropped before numbering, so the fourth entry becomes 图片 3. The
  // numbers in the text thus match the order of the image parts sent. An empty label still keeps
  // its line, or the later numbers would shift.
  const std::vector<ContextImage> three = {{"A1", "当前屏幕", std::nullopt}, {" ", "skipped", std::nullopt},
                                           {"B2", "", std::nullopt}, {"C3", "聊天附件 2", std::nullopt}};
  EXPECT_EQ(user_message_with_visual_context("x", three),
            (Value{{{"type", "text"},
                    {"text",
                     "用户指令：\nx\n\n视觉上下文：\n图片 1 是当前屏幕，作为主要依据。\n如果多张图片之间存在冲突，以当前截图和用户指令为准。"
                     "\n图片 1：当前屏幕\n图片 2：\n图片 3：聊天附件 2"}},
                   image("A1"), image("B2"), image("C3")}));

  // The fallback serves content without a text part or of another type. An empty string is a real
  // text and is returned as it is.
  EXPECT_EQ(user_message_text(Value::array({image("A1")}), "fallback"), "fallback");
  EXPECT_EQ(user_message_text(Value(""), "fallback"), "");
  EXPECT_EQ(user_message_text(Value(3), "fallback"), "fallback");
  EXPECT_EQ(user_message_text(user_message_with_images("hi", one), "fallback"), "hi");
}

TEST(AgentMessages, ToolResultsCarryTheirImagesAndPaths) {
  // One entry per case: a full image, one whose mime is not a string and falls back to JPEG, and
  // one without data, which yields no part.
  const Value images = {{{"image_base64", "I1"}, {"mime", "image/png"}, {"screenshot_path", "s/1.jpg"}},
                        {{"image_base64", "I2"}, {"mime", 5}},
                        {{"mime", "image/png"}}};
  ToolResult result{.output = "two shots",
                    .data = Value{{"images", images}, {"image_base64", "TOP"}, {"screenshot_path", "s/0.jpg"},
                                  {"screenshot_paths", {"s/a.jpg", 7, "s/0.jpg"}}}};
  EXPECT_EQ(tool_result_content(result),
            (Value{{{"type", "text"}, {"text", "two shots"}},
                   {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,I1"}}}},
                   image("I2")}));
  // The order is the data's own path, then its path list, then the paths of the images. The
  // non-string 7 is skipped, and the repeated `s/0.jpg` is kept, so callers may see duplicates.
  EXPECT_THAT(tool_result_image_paths(result), ElementsAre("s/0.jpg", "s/a.jpg", "s/0.jpg", "s/1.jpg"));

  // The list is not empty, but its entry has no image data. What counts is whether the list
  // produced an image, so TOP is used here and was left out above.
  result.data = Value{{"images", Value::array({{{"mime", "image/png"}}})}, {"image_base64", "TOP"}};
  EXPECT_EQ(tool_result_content(result), (Value{{{"type", "text"}, {"text", "two shots"}}, image("TOP")}))
      << "the data's own image only when the list gives none";
  result.data = Value{{"lines", 3}};
  EXPECT_EQ(tool_result_content(result), Value("two shots"));
  result.data.reset();
  EXPECT_TRUE(tool_result_image_paths(result).empty());

  ToolCall call{"call_1", "read_file", Value::object(), Value{{"gemini", {{"thoughtSignature", "sig"}}}}};
  // The result repeats the call's id and name, which tie it to the request, and carries the
  // provider metadata along unchanged.
  EXPECT_EQ(tool_result_message(call, Value("ok")),
            (Value{{"role", "tool"}, {"tool_call_id", "call_1"}, {"tool_name", "read_file"}, {"content", "ok"},
                   {"provider_metadata", {{"gemini", {{"thoughtSignature", "sig"}}}}}}));
  // Without metadata the key is absent, not present with a null value.
  call.provider_metadata.reset();
  EXPECT_FALSE(tool_result_message(call, Value("ok")).contains("provider_metadata"));
}

TEST(AgentMessages, ReplayedCallsKeepTheirSignature) {
  const std::vector<ToolCall> calls = {{"c1", "read_file", Value{{"path", "a"}, {"b", 1}}, std::nullopt},
                                       {"c2", "plan", Value::object(), Value{{"gemini", {{"thoughtSignature", "sig"}}}}}};
  const Value replayed = replay_tool_calls_json(calls);
  ASSERT_EQ(replayed.size(), 2u);
  // Arguments go out as a JSON string rather than an object, with sorted keys: `path` was given
  // first, yet `b` leads. Comparing the whole object also shows that a call without metadata gets
  // no `extra_content`.
  EXPECT_EQ(replayed[0], (Value{{"id", "c1"}, {"type", "function"}, {"function", {{"name", "read_file"}, {"arguments", R"({"b":1,"path":"a"})"}}}}));
  // The signature changes place and spelling on replay: `gemini.thoughtSignature` in the metadata
  // becomes `extra_content.thought_signature`.
  EXPECT_EQ(replayed[1].at("extra_content"), (Value{{"thought_signature", "sig"}}));
}

TEST(AgentMessages, RunawayDetection) {
  const Value a = json::parse(R"({"path":"a","n":1})").value();
  const Value reordered = json::parse(R"({"n":1,"path":"a"})").value();
  // Key order must not affect the hash. Otherwise a model repeating one call with its arguments
  // reordered would slip past the loop check.
  const std::uint64_t h = hash_tool_arguments(a);
  EXPECT_EQ(h, hash_tool_arguments(reordered));
  EXPECT_NE(h, hash_tool_arguments(Value{{"path", "b"}, {"n", 1}}));

  using F = ToolCallFingerprint;
  struct Case {
    const char* name;
    std::vector<F> history;
    std::optional<std::string> message;
    bool warns;
  };
  const std::string three = "Runaway loop detected: tool 'read' called 3 times with identical arguments. Aborting.";
  // The guard looks at the end of the history. Three equal fingerprints there abort, even after
  // two different calls, and then no warning is logged. The shell call leaves just two equal reads
  // after it, so that run does not count. Different arguments to one tool warn at five calls and
  // stay silent at four.
  const Case cases[] = {
      {"two identical", {{"read", h}, {"read", h}}, std::nullopt, false},
      {"three identical", {{"read", h}, {"read", h}, {"read", h}}, three, false},
      {"five with the last three equal", {{"read", 1}, {"read", 2}, {"read", h}, {"read", h}, {"read", h}}, three, false},
      {"another tool in between", {{"read", h}, {"shell", h}, {"read", h}, {"read", h}}, std::nullopt, false},
      {"five different", {{"read", 1}, {"read", 2}, {"read", 3}, {"read", 4}, {"read", 5}}, std::nullopt, true},
      {"four different", {{"read", 1}, {"read", 2}, {"read", 3}, {"read", 4}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before the call, since the warning reaches the log and not the return value.
    // Declared inside the loop, it starts anew for each row.
    log::Capture capture;
    EXPECT_EQ(detect_runaway_loop(c.history), c.message);
    const auto lines = capture.messages();
    const bool warned = std::ranges::find(lines, "[Agent] Tool 'read' called 5 times consecutively (different args). Possible loop.") != lines.end();
    EXPECT_EQ(warned, c.warns);
  }
}

TEST(AgentMessages, FinishNudge) {
  const std::string tokens =
      "[system note: the context window is nearly full. On your NEXT turn, stop calling tools and either return your "
      "final answer as plain text, or call respond() to wrap up.]";
  // Pins the byte length of the literal joined from two pieces, so a space lost at the seam would
  // show.
  EXPECT_EQ(tokens.size(), 168u);
  std::vector<Value> messages = {{{"role", "user"}, {"content", "go"}},
                                 {{"role", "tool"}, {"content", "first"}},
                                 {{"role", "tool"}, {"content", {{{"type", "text"}, {"text", "a"}}, image("I")}}},
                                 {{"role", "assistant"}, {"content", "thinking"}}};
  // An unknown reason is refused and must leave the messages alone; the size check below would
  // otherwise find one part too many.
  EXPECT_FALSE(finish_nudge_message(messages, "other"));
  // The note joins the last tool message, index 2, although an assistant message follows it. List
  // content gains a third part of type text, and the earlier tool message stays as it was.
  EXPECT_TRUE(finish_nudge_message(messages, "tokens"));
  EXPECT_EQ(messages[2].at("content").size(), 3u);
  EXPECT_EQ(messages[2].at("content")[2], (Value{{"type", "text"}, {"text", tokens}}));
  EXPECT_EQ(messages[1].at("content"), "first");

  // With the list message gone, the last tool message has string content. There the note is
  // appended to the string after a blank line.
  messages.erase(messages.begin() + 2);
  EXPECT_TRUE(finish_nudge_message(messages, "iterations"));
  EXPECT_EQ(messages[1].at("content").get<std::string>().substr(0, 7), "first\n\n");

  std::vector<Value> without_tool = {{{"role", "user"}, {"content", "go"}}};
  EXPECT_FALSE(finish_nudge_message(without_tool, "tokens"));
  // Content that is neither string nor list cannot take the note, so the call reports false and
  // the number stays unchanged.
  std::vector<Value> odd_content = {{{"role", "tool"}, {"content", 5}}};
  EXPECT_FALSE(finish_nudge_message(odd_content, "tokens"));
  EXPECT_EQ(odd_content[0].at("content"), 5);
}

}  // namespace
}  // namespace orvane::agent
