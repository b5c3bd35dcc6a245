// The chat records as the session file and the commands hand them around:
// the object and positional forms, the tagged blocks and image sources, the
// role's one-key map, and the exact failure of each malformed value.
#include <gtest/gtest.h>

#include <cmath>

#include "chat/events.h"
#include "chat/events_json.h"
#include "chat/records_json.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;

template <class T>
std::string read_error(std::string_view text) {
  auto value = orvane::json::parse(text);
  EXPECT_TRUE(value) << value.error();
  auto read = orvane::json::read_value<T>(*value);
  EXPECT_FALSE(read) << text;
  return read ? std::string() : read.error();
}

template <class T>
T read_ok(std::string_view text) {
  auto read = orvane::json::read_value<T>(Value::parse(text));
  EXPECT_TRUE(read) << text << ": " << (read ? "" : read.error());
  return read ? std::move(*read) : T{};
}

struct FailingCase {
  const char* name;
  const char* json;
  const char* error;
};

TEST(ChatRecords, MalformedValuesFailWithTheLibrarysWords) {
  const FailingCase block_cases[] = {
      {"number tag", R"({"type":3,"text":"x"})", "invalid type: integer `3`, expected variant identifier"},
      {"unknown tag", R"({"type":"tool","id":"a"})",
       "unknown variant `tool`, expected one of `text`, `reasoning`, `image`, `tool_use`, `tool_result`"},
      {"no tag", R"({"text":"x"})", "missing field `type`"},
      {"short tool_use", R"(["tool_use","a","b"])",
       "invalid length 2, expected struct variant ContentBlock::ToolUse with 4 elements"},
      {"long tool_use", R"(["tool_use","a","b",{},null,1])", "invalid length 5, expected 4 elements in sequence"},
      {"text tag alone", R"(["text"])", "invalid length 0, expected struct variant ContentBlock::Text with 1 element"},
      {"text with two", R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {"long reasoning", R"(["reasoning","a",{},1])", "invalid length 3, expected 2 elements in sequence"},
      {"is_error as text", R"({"type":"tool_result","tool_use_id":"a","content":"x","is_error":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"is_error as number", R"({"type":"tool_result","tool_use_id":"a","content":"x","is_error":1})",
       "invalid type: integer `1`, expected a boolean"},
      {"tool_result without content", R"({"type":"tool_result","tool_use_id":"a"})", "missing field `content`"},
      {"tool_use without input", R"({"type":"tool_use","id":"a","name":"b"})", "missing field `input`"},
      {"tool_use without id and name", R"({"type":"tool_use","input":{}})", "missing field `id`"},
      {"text null", R"({"type":"text","text":null})", "invalid type: unit value, expected a string"},
      {"only Text key", R"({"type":"text","Text":"x"})", "missing field `text`"},
      {"base64 without data", R"({"type":"image","source":{"type":"base64","media_type":"image/png"}})",
       "missing field `data`"},
      {"source as text", R"({"type":"image","source":"p"})",
       "invalid type: string \"p\", expected internally tagged enum ImageSource"},
      {"source without tag", R"({"type":"image","source":{"media_type":"image/png","path":"p"}})",
       "missing field `type`"},
      {"source index 2", R"({"type":"image","source":{"type":2,"media_type":"m","path":"p"}})",
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"source unknown name", R"({"type":"image","source":{"type":"url","media_type":"m","path":"p"}})",
       "unknown variant `url`, expected `base64` or `path`"},
  };
  for (const auto& c : block_cases) EXPECT_EQ(read_error<ContentBlock>(c.json), c.error) << c.name;

  const FailingCase message_cases[] = {
      {"short message", R"(["m1","user",[]])", "invalid length 5, expected struct ChatMessage with 8 elements"},
      {"long message", R"(["m1","user",[],null,null,5,null,null,1])",
       "invalid length 9, expected fewer elements in array"},
      {"fractional timestamp", R"({"id":"m","role":"user","content":[],"timestamp":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {"text timestamp", R"({"id":"m","role":"user","content":[],"timestamp":"5"})",
       "invalid type: string \"5\", expected i64"},
      {"two-key role", R"({"id":"m","role":{"user":null,"assistant":null},"content":[],"timestamp":1})",
       "invalid value: map, expected map with a single key"},
      {"role with value", R"({"id":"m","role":{"user":1},"content":[],"timestamp":1})",
       "invalid type: integer `1`, expected unit"},
      {"role number", R"({"id":"m","role":1,"content":[],"timestamp":1})",
       "invalid type: integer `1`, expected string or map"},
      {"unknown role", R"({"id":"m","role":"system","content":[],"timestamp":1})",
       "unknown variant `system`, expected `user` or `assistant`"},
      {"bad block fails the message", R"({"id":"m","role":"user","content":[{"type":"tool"}],"timestamp":1})",
       "unknown variant `tool`, expected one of `text`, `reasoning`, `image`, `tool_use`, `tool_result`"},
      {"message as text", R"("m")", "invalid type: string \"m\", expected struct ChatMessage"},
  };
  for (const auto& c : message_cases) EXPECT_EQ(read_error<ChatMessage>(c.json), c.error) << c.name;

  EXPECT_EQ(read_error<TokenUsage>(R"({"input":-1,"output":0})"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_error<TokenUsage>(R"([1])"), "invalid length 1, expected struct TokenUsage with 7 elements");
  EXPECT_EQ(read_error<ChatContextCheckpoint>(R"(["m"])"),
            "invalid length 1, expected struct ChatContextCheckpoint with 4 elements");
  EXPECT_EQ(read_error<Attachment>(R"(["image/png"])"), "invalid length 1, expected struct Attachment with 2 elements");
  EXPECT_EQ(read_error<ChatSession>(R"([])"), "invalid type: sequence, expected struct ChatSession");
  EXPECT_EQ(read_error<agent::PlanStep>(R"(["a"])"), "invalid length 1, expected struct PlanStep with 2 elements");
}

TEST(ChatRecords, AcceptedFormsReadAsTheirRecords) {
  EXPECT_EQ(read_ok<ContentBlock>(R"(["text","hello"])"), ContentBlock(TextBlock{"hello"}));
  EXPECT_EQ(read_ok<ContentBlock>(R"(["tool_use","a","b",{}])"),
            ContentBlock(ToolUseBlock{"a", "b", Value::object(), std::nullopt}));
  EXPECT_EQ(read_ok<ContentBlock>(R"(["reasoning","r"])"), ContentBlock(ReasoningBlock{"r", std::nullopt}));
  EXPECT_EQ(read_ok<ContentBlock>(R"({"type":"text","text":"x","id":"skipped"})"), ContentBlock(TextBlock{"x"}));
  EXPECT_EQ(read_ok<ContentBlock>(R"({"type":"tool_use","id":"a","name":"b","input":null,"provider_metadata":null})"),
            ContentBlock(ToolUseBlock{"a", "b", nullptr, std::nullopt}));
  EXPECT_EQ(read_ok<ContentBlock>(R"({"type":"tool_use","id":"a","name":"b","input":1,"provider_metadata":{}})"),
            ContentBlock(ToolUseBlock{"a", "b", 1, Value::object()}));
  EXPECT_EQ(read_ok<ContentBlock>(R"({"type":"image","source":{"type":1,"media_type":"image/png","path":"p"}})"),
            ContentBlock(ImageBlock{PathImageSource{"image/png", "p"}}));
  EXPECT_EQ(read_ok<ContentBlock>(R"({"type":"image","source":["path","image/png","p"]})"),
            ContentBlock(ImageBlock{PathImageSource{"image/png", "p"}}));

  const auto message = read_ok<ChatMessage>(R"(["m1","user",[],null,null,5])");
  EXPECT_EQ(message, (ChatMessage{"m1", ChatRole::user, {}, std::nullopt, std::nullopt, 5, std::nullopt, std::nullopt}));
  EXPECT_EQ(read_ok<ChatMessage>(R"({"id":"m","role":{"user":null},"content":[],"timestamp":1,"usage":null})").role,
            ChatRole::user);
  EXPECT_EQ(read_ok<TokenUsage>(R"({"input":1,"output":2,"cost":3})").cost, 3.0);
}

TEST(ChatRecords, WritersGiveDeclaredOrderAsTextAndSortedKeysAsAValue) {
  const ContentBlock call = read_ok<ContentBlock>(R"({"type": "tool_use", "id": "a", "name": "b", "input": {"z": 1, "a": 2}})");
  EXPECT_EQ(orvane::json::write_compact(call), R"({"type":"tool_use","id":"a","name":"b","input":{"a":2,"z":1}})");
  EXPECT_EQ(orvane::json::write_compact(read_ok<ContentBlock>(R"({"type":"tool_result","tool_use_id":"a","content":[1],"is_error":false})")),
            R"({"type":"tool_result","tool_use_id":"a","content":[1],"is_error":false})");
  EXPECT_EQ(orvane::json::write_compact(read_ok<ContentBlock>(R"({"type":"image","source":{"type":1,"media_type":"m","path":"p"}})")),
            R"({"type":"image","source":{"type":"path","media_type":"m","path":"p"}})");

  TokenUsage usage{1, 2, std::nullopt, std::nullopt, std::nan(""), INFINITY, std::nullopt};
  EXPECT_EQ(orvane::json::write_compact(usage), R"({"input":1,"output":2,"cost":null,"credits":null})");
  EXPECT_EQ(read_ok<TokenUsage>(orvane::json::write_compact(usage)), (TokenUsage{1, 2}));

  const auto session = read_ok<ChatSession>(R"({"zeta":[1],"session_id":"s","created_at":1,"updated_at":2,
    "messages":[{"id":"m","role":"assistant","content":[],"timestamp":3,"model":"x","later_key":1}],
    "context_checkpoint":{"covered_through_message_id":"m","replacement_history":[{"b":1,"a":2}],"created_at":4},
    "alpha":{"k":true}})");
  EXPECT_EQ(orvane::json::write_compact(session),
            R"({"session_id":"s","created_at":1,"updated_at":2,"messages":[{"id":"m","role":"assistant","content":[],)"
            R"("model":"x","timestamp":3}],"context_checkpoint":{"covered_through_message_id":"m",)"
            R"("replacement_history":[{"a":2,"b":1}],"created_at":4},"alpha":{"k":true},"zeta":[1]})");
  EXPECT_EQ(orvane::json::write_value(session).dump(),
            R"({"alpha":{"k":true},"context_checkpoint":{"covered_through_message_id":"m","created_at":4,)"
            R"("replacement_history":[{"a":2,"b":1}]},"created_at":1,"messages":[{"content":[],"id":"m","model":"x",)"
            R"("role":"assistant","timestamp":3}],"session_id":"s","updated_at":2,"zeta":[1]})");
}

TEST(ChatEvents, PayloadsCarryTheTypeFirstAndLeaveAbsentFieldsOut) {
  const std::pair<ChatEvent, const char*> cases[] = {
      {CancelledEvent{}, R"({"type":"cancelled"})"},
      {ReasoningDeltaEvent{42}, R"({"type":"reasoning_delta","delta_chars":42})"},
      {PlanUpdateEvent{{{"Read the file", "completed"}, {"Write the summary", "in_progress"}}, std::nullopt},
       R"({"type":"plan_update","steps":[{"step":"Read the file","status":"completed"},{"step":"Write the summary","status":"in_progress"}]})"},
      {PlanUpdateEvent{{}, ""}, R"({"type":"plan_update","steps":[],"explanation":""})"},
      {ErrorEvent{"…", std::nullopt, std::nullopt}, R"({"type":"error","message":"…"})"},
      {ErrorEvent{"m", std::nullopt, "d"}, R"({"type":"error","message":"m","detail":"d"})"},
      {DoneEvent{"m1", TokenUsage{3, 4}}, R"({"type":"done","message_id":"m1","usage":{"input":3,"output":4}})"},
      {ToolResultEvent{"c", false, "out", "s"}, R"({"type":"tool_result","tool_call_id":"c","success":false,"output":"out","summary":"s"})"},
      {ApprovalRequestedEvent{"a", "c", "shell", {{"command", "ls"}}},
       R"({"type":"approval_requested","approval_id":"a","tool_call_id":"c","tool":"shell","arguments":{"command":"ls"}})"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(serialize_chat_event(event), text);
}

}  // namespace
}  // namespace orvane::chat
