// Compaction of a conversation that outgrew 60 % of its window: when it
// happens, where the conversation is split, what the summary model is sent
// and what stands in for its summary when it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/compaction.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/http_test_server.h"
#include "support/runtime_options.h"

namespace orvane::agent {
namespace {

using json::Value;
using ::testing::HasSubstr;

Value message(const char* role, std::string content) { return {{"role", role}, {"content", std::move(content)}}; }

// A system message of `tokens` estimated tokens, then `count` - 1 short messages.
std::vector<Value> conversation(std::uint64_t tokens, std::size_t count) {
  std::vector<Value> out{message("system", std::string(tokens * 4, 's'))};
  for (std::size_t i = 1; i < count; ++i) out.push_back(message(i % 2 ? "user" : "assistant", ""));
  return out;
}

template <class F>
auto finish(core::runtime::Runtime& runtime, F make_task) {
  return runtime.spawn(std::move(make_task)).join().value();
}

class Compaction : public ::testing::Test {
 protected:
  core::runtime::Runtime runtime{test::two_workers()};
  log::Capture capture;

  bool compact(std::vector<Value>& messages, const char* model, std::optional<CompactionSummariser> summariser = {}) {
    return finish(runtime, [&] { return compact_messages(messages, model, summariser); });
  }
};

TEST_F(Compaction, Thresholds) {
  struct Case {
    const char* model;
    std::uint64_t tokens;
    std::size_t count;
    bool compacts;
    const char* reason;
  };
  const Case cases[] = {
      {"claude-2", 59999, 8, false, nullptr},
      {"claude-2", 60000, 8, true, "token threshold"},
      {"llama-3-70b", 19199, 8, false, nullptr},
      {"llama-3-70b", 19200, 8, true, "token threshold"},
      {"orvane-pro", 1, 799, false, nullptr},
      {"Orvane-Pro", 1, 800, true, "member message-count threshold"},
      {"orvane-pro", 153600, 800, true, "token and member message-count thresholds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.tokens));
    auto messages = conversation(c.tokens, c.count);
    const auto before = messages;
    log::Capture lines;
    EXPECT_EQ(compact(messages, c.model), c.compacts);
    if (!c.compacts) {
      EXPECT_EQ(messages, before);
      for (const auto& line : lines.messages()) EXPECT_FALSE(line.starts_with("[Compaction] Reached")) << line;
      continue;
    }
    EXPECT_EQ(messages.size(), 9u);
    EXPECT_THAT(lines.messages(), ::testing::Contains(::testing::StartsWith(std::string("[Compaction] Reached ") + c.reason + ": ")));
  }
}

TEST_F(Compaction, SevenMessagesOverTheThresholdStayAsTheyAre) {
  auto messages = conversation(19200, 7);
  const auto before = messages;
  EXPECT_FALSE(compact(messages, "llama-3-70b"));
  EXPECT_EQ(messages, before);
  const auto lines = capture.messages();
  EXPECT_THAT(lines, ::testing::Contains(
                         "[Compaction] Reached token threshold: 19200 estimated tokens (~60% of 32000 limit), 7 messages; compacting"));
  EXPECT_THAT(lines, ::testing::Contains("[Compaction] Too few messages to compact (7)"));
}

TEST_F(Compaction, SplitNeverStartsTheKeptPartOnAToolResult) {
  struct Case {
    const char* name;
    std::vector<const char*> roles;  // after the first message
    const char* first_role;
    std::size_t kept;     // recent messages kept
    std::size_t summarised;
  };
  const Case cases[] = {
      {"eight messages", {"user", "assistant", "user", "assistant", "user", "assistant", "user"}, "system", 6, 1},
      {"a tool result at index 6",
       {"user", "assistant", "user", "user", "assistant", "tool", "user", "assistant", "user", "assistant", "user"},
       "system", 7, 4},
      {"no tool result at index 6",
       {"user", "assistant", "user", "assistant", "user", "user", "assistant", "user", "assistant", "user", "assistant"},
       "system", 6, 5},
      {"tool results from index 2 up", {"assistant", "tool", "tool", "tool", "tool", "tool", "tool"}, "system", 7, 0},
      {"a first message that is no system message", {"assistant", "user", "assistant", "user", "assistant", "user", "assistant"},
       "user", 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Value> messages{message(c.first_role, std::string(80000, 'f'))};
    for (std::size_t i = 0; i < c.roles.size(); ++i) messages.push_back(message(c.roles[i], "m" + std::to_string(i + 1)));
    const auto before = messages;
    ASSERT_TRUE(compact(messages, "llama-3-70b"));
    ASSERT_EQ(messages.size(), 3 + c.kept);
    EXPECT_EQ(messages[0], before[0]);
    EXPECT_EQ(messages[2], message("assistant", "Understood. I have the context from our earlier conversation. Let me continue."));
    EXPECT_EQ(std::vector<Value>(messages.begin() + 3, messages.end()), std::vector<Value>(before.end() - c.kept, before.end()));
    std::string fallback;
    for (std::size_t i = 1; i <= c.summarised; ++i) {
      if (!fallback.empty()) fallback += "\n";
      const std::string role = before[i]["role"];
      fallback += role == "tool" ? "  Result: " : role == "user" ? "- User: " : "- Assistant: ";
      fallback += before[i]["content"].get<std::string>();
    }
    EXPECT_EQ(messages[1], message("user", "[Earlier conversation summary]\n" + fallback + "\n\n[Conversation continues below]"));
  }
}

TEST(CompactionTexts, TranscriptAndFallbackCuts) {
  const std::string args201 = "{\"q\":\"" + std::string(193, 'a') + "\"}";  // 201 characters
  const std::string text301(301, 'u');
  const std::string result500(500, 'r');
  const std::string result501 = std::string(500, 'r') + "中";
  const std::vector<Value> messages = {
      message("system", "sys"),
      message("user", text301),
      {{"role", "user"}, {"content", Value::array({{{"type", "image_url"}}, {{"type", "text"}, {"text", "a"}}, {{"text", "b"}}})}},
      message("user", ""),
      {{"role", "assistant"},
       {"content", "thinking"},
       {"tool_calls", Value::array({{{"function", {{"name", "read_file"}, {"arguments", args201}}}}, {{"function", {}}}})}},
      {{"role", "assistant"}, {"tool_calls", Value::array({{{"id", "x"}}})}},
      {{"role", "tool"}, {"tool_name", "read_file"}, {"content", result500}},
      {{"role", "tool"}, {"content", result501}},
      {{"content", "no role"}},
  };
  EXPECT_EQ(format_transcript_for_summary(messages),
            "User: " + text301 + "\n\nUser: a\nb\n\nAssistant: thinking\n\nAssistant called tool: read_file(" +
                args201.substr(0, 200) + "...)\n\nAssistant called tool: ?({})\n\nAssistant called tool: ?({})\n\n" +
                "Tool result (read_file): " + result500 + "\n\nTool result (tool): " + result500 + "...(501 chars total)");
  EXPECT_EQ(extract_fallback_summary(messages),
            "- User: " + std::string(300, 'u') + "...\n- User: a\nb\n- Assistant: thinking\n- Used tools: read_file\n" +
                "  Result: " + std::string(200, 'r') + "...\n  Result: " + std::string(200, 'r') + "...");
  EXPECT_EQ(format_transcript_for_summary({}), "");
  EXPECT_EQ(kCompactorPrompt.size(), 770u);
  EXPECT_EQ(message_content_text(nullptr), std::nullopt);
  const Value number = 5;
  EXPECT_EQ(message_content_text(&number), std::nullopt);
  EXPECT_EQ(truncate_with_ellipsis("中文字", 2), "中文...");
  EXPECT_EQ(truncate_with_ellipsis("中文", 2), "中文");
}

class CompactionSummary : public Compaction {
 protected:
  test::HttpTestServer server;
  CompactionSummariser summariser{.provider = "deepseek", .base_url = server.url("/v1"), .model = "deepseek-chat",
                                  .api_key = std::string("k")};
  std::vector<Value> messages = [] {
    std::vector<Value> out{message("system", std::string(80000, 's')), message("user", "find the report")};
    for (int i = 0; i < 7; ++i) out.push_back(message(i % 2 ? "user" : "assistant", "step " + std::to_string(i)));
    return out;
  }();

  static std::string chat_answer(const char* content) {
    return json::write_compact(Value{{"choices", Value::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}});
  }
  std::string summary_message() const { return messages[1]["content"].get<std::string>(); }
};

TEST_F(CompactionSummary, TheModelsSummaryGoesInUntrimmed) {
  server.on("POST", "/v1/chat/completions", test::HttpReply::json(chat_answer("  - report found\n")));
  ASSERT_TRUE(compact(messages, "llama-3-70b", summariser));
  EXPECT_EQ(summary_message(), "[Earlier conversation summary]\n  - report found\n\n\n[Conversation continues below]");
  ASSERT_EQ(server.requests().size(), 1u);
  const Value sent = json::parse(server.requests()[0].body).value();
  EXPECT_EQ(sent["messages"], Value::array({message("system", std::string(kCompactorPrompt)),
                                            message("user", "User: find the report\n\nAssistant: step 0")}));
  EXPECT_EQ(sent["max_tokens"], 8192);
  EXPECT_FALSE(sent.contains("tools"));
  EXPECT_THAT(capture.messages(), ::testing::Contains("[Compaction] LLM summary: 17 chars from 2 messages"));
}

TEST_F(CompactionSummary, FailedSummariesFallBackToTextExtraction) {
  struct Case {
    test::HttpReply reply;
    const char* warning;
  };
  const Case cases[] = {
      {test::HttpReply::json(chat_answer(" \n\t")), "LLM returned blank summary"},
      {test::HttpReply::json(chat_answer("")), "LLM returned empty summary"},
      {test::HttpReply::json(R"({"error":"down"})", 500), R"(API error 500 Internal Server Error: {"error":"down"})"},
  };
  for (const auto& c : cases) server.on("POST", "/v1/chat/completions", c.reply);
  const auto original = messages;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    messages = original;
    log::Capture lines;
    ASSERT_TRUE(compact(messages, "llama-3-70b", summariser));
    EXPECT_EQ(summary_message(),
              "[Earlier conversation summary]\n- User: find the report\n- Assistant: step 0\n\n[Conversation continues below]");
    EXPECT_THAT(lines.messages(),
                ::testing::Contains(std::string("[Compaction] LLM summarization failed, falling back to text extraction: ") + c.warning));
  }
}

TEST_F(CompactionSummary, AnAbandonedCompactionLeavesTheListAsItWas) {
  server.on("POST", "/v1/chat/completions", test::HttpReply{.status = 200, .body = chat_answer("late"), .hold_at = 0});
  const auto before = messages;
  auto task = runtime.spawn([&] { return compact_messages(messages, "llama-3-70b", summariser); });
  ASSERT_TRUE(server.wait_for_requests(1));
  task.abort();
  EXPECT_EQ(std::move(task).join().error().kind, core::runtime::JoinError::Kind::aborted);
  EXPECT_EQ(messages, before);
  server.release();
}

}  // namespace
}  // namespace orvane::agent
