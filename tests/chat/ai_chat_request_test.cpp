// One single-turn request against the fake language-model service: what is
// sent, how the answer is read per provider, and every failure as the user
// reads it, with the one transport retry and the Gemini key kept out of logs.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "chat/ai_chat.h"
#include "log/log.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"

namespace orvane::chat {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;
using test::FakeLanguageModelServer;
using test::HttpReply;
using test::LmWire;

// Each test queues replies on the fake server, sends requests through the fixture and compares the
// returned text or error, and in places the request the server recorded. Replies are used up in
// order, so the sequence of sends must match the sequence in which they were queued. Two tests
// also capture the log and search it for this key, which is long enough not to turn up there by
// chance.
constexpr std::string_view kGeminiKey = "AIzaSyDummyGeminiKey0000";

struct SendAiChatRequest : ::testing::Test {
  Result<AiChatReply> send(AiChatRequest request) {
    // Capturing by reference is sound because run_task hands back the finished result, so the
    // request outlives the work that uses it.
    return net::testing::run_task(runtime, [&] { return send_ai_chat_request(request); });
  }
  // Fills in a complete request without context, so a test sets only the fields it is about.
  AiChatRequest to(std::string provider, std::string endpoint) const {
    return {.provider = std::move(provider),
            .api_key = "sk-1",
            .endpoint = std::move(endpoint),
            .model = "m",
            .system_prompt = "S",
            .question = "翻译成英文"};
  }

  core::runtime::Runtime runtime{net::testing::two_workers()};
  FakeLanguageModelServer server;
};

TEST_F(SendAiChatRequest, SendsTheTurnAndStripsThinkBlocksOnlyForTheListedProviders) {
  struct Case {
    const char* provider;
    const char* answer;
  };
  // The raw answer has white space at both ends and a think block. The first two providers lose
  // the block and the space after it; the other two lose only the outer white space, so the line
  // break inside stays.
  const Case cases[] = {
      {"openrouter", "好的"},
      {"custom_api", "好的"},
      {"deepseek", "<think>先想想</think>\n 好的"},
      {"custom_provider_a", "<think>先想想</think>\n 好的"},
  };
  for (const auto& c : cases) {
    server.answer_text(LmWire::chat_completions, "\n<think>先想想</think>\n 好的 ");
    // The added slash must not end up doubled in the request path, which is checked after the
    // loop.
    AiChatRequest request = to(c.provider, server.base_url() + "/");
    request.context = "   ";
    const auto reply = send(request);
    ASSERT_TRUE(reply) << c.provider << ": " << reply.error();
    EXPECT_EQ(reply->text, c.answer) << c.provider;
    EXPECT_EQ(reply->usage, (AiChatUsage{120, 12, 132}));
  }
  // This is the request of the last case only; earlier ones are judged by their replies.
  const auto sent = server.requests().back();
  EXPECT_EQ(sent.target, "/v1/chat/completions");
  EXPECT_EQ(sent.header("Authorization"), "Bearer sk-1");
  // A context of spaces is a context.
  EXPECT_EQ(json::parse(sent.body)["messages"][1]["content"], "# 选中文本\n   \n\n# 用户指令\n翻译成英文");
}

TEST_F(SendAiChatRequest, ReadsEachWireAndSendsItsBodyAsBuilt) {
  server.answer_text(LmWire::responses, "Hello");
  AiChatRequest openai = to("openai", server.base_url());
  openai.context = "你好";
  // The flag changes the heading above the context: the body below says 输入框内容, where the previous
  // test got 选中文本.
  openai.context_is_input_box = true;
  const auto responses = send(openai);
  ASSERT_TRUE(responses) << responses.error();
  EXPECT_EQ(responses->text, "Hello");
  EXPECT_EQ(responses->usage, (AiChatUsage{120, 12, 132}));
  // The comparison is exact, including key order: nlohmann's json sorts object keys by default.
  // Inside the raw strings, \n is the two-character JSON escape and not a line break.
  EXPECT_EQ(server.requests().back().body,
            R"({"input":[{"content":[{"text":"# 输入框内容\n你好\n\n# 用户指令\n翻译成英文","type":"input_text"}],)"
            R"("role":"user","type":"message"}],"instructions":"S","max_output_tokens":4096,"model":"m","store":false,)"
            R"("temperature":0.7})");

  server.answer_text(LmWire::anthropic_messages, " Hi ");
  const auto claude = send(to("claude", server.base_url()));
  ASSERT_TRUE(claude) << claude.error();
  EXPECT_EQ(claude->text, "Hi");
  EXPECT_EQ(server.requests().back().header("x-api-key"), "sk-1");

  // Capturing starts before the Gemini request, so the lines logged while it runs are included.
  log::Capture capture;
  server.answer_text(LmWire::gemini, "Hey");
  AiChatRequest gemini = to("gemini", server.gemini_base_url());
  gemini.model = "gemini-3.5-flash";
  gemini.api_key = std::string(kGeminiKey);
  const auto generated = send(gemini);
  ASSERT_TRUE(generated) << generated.error();
  EXPECT_EQ(generated->text, "Hey");
  // The key travels in the query string here, so a logged URL would reveal it. That is why the log
  // lines are searched afterwards, and why no Authorization header is expected.
  EXPECT_EQ(server.requests().back().target,
            "/v1beta/models/gemini-3.5-flash:generateContent?key=" + std::string(kGeminiKey));
  EXPECT_EQ(server.requests().back().header("Authorization"), "");
  for (const auto& line : capture.messages()) EXPECT_THAT(line, ::testing::Not(HasSubstr(kGeminiKey)));
}

TEST_F(SendAiChatRequest, FailuresAreTheUsersMessages) {
  struct Case {
    const char* provider;
    HttpReply reply;
    const char* message;
  };
  // A body without a usable message gets a fixed text by status, while a provider's own message is
  // trimmed and passed on. MiniMax reports failures inside a 200 reply, and a status_msg that is
  // not a string, such as 3, becomes "unknown error".
  const Case cases[] = {
      {"deepseek", HttpReply::text("bad gateway", 502), "服务器内部错误，请稍后重试"},
      {"deepseek", HttpReply::json(R"({"error":{"message":" model m not found "}})", 404), "model m not found"},
      {"deepseek", HttpReply::json(R"({"choices":[{"message":{"content":null}}]})"), "无法提取 AI 回复内容"},
      {"minimax", HttpReply::json(R"({"base_resp":{"status_code":-1,"status_msg":" insufficient balance "}})"),
       "insufficient balance"},
      {"minimax_token_plan", HttpReply::json(R"({"base_resp":{"status_code":1008,"status_msg":3}})"), "unknown error"},
      {"minimax", HttpReply::json(R"({"output_sensitive":true,"choices":[{"message":{"content":"x"}}]})"),
       "MiniMax content filtered (output_sensitive)"},
  };
  // Replies are queued in the order the requests are sent.
  for (const auto& c : cases) server.reply(LmWire::chat_completions, c.reply);
  // Queued seventh, after the six cases, so it answers the single request between the two loops.
  // An extra send before that point would shift each later reply to the wrong check.
  server.reply(LmWire::chat_completions, HttpReply::text("<html>"));
  // MiniMax's envelope only fails with a non-zero integer code, and only for MiniMax.
  const char* passing[] = {
      R"({"base_resp":{"status_code":0},"output_sensitive":false,"choices":[{"message":{"content":"ok"}}]})",
      R"({"base_resp":{"status_code":1.0},"choices":[{"message":{"content":"ok"}}]})",
      R"({"base_resp":{"status_code":-1},"output_sensitive":true,"choices":[{"message":{"content":"ok"}}]})",
  };
  for (const char* body : passing) server.reply(LmWire::chat_completions, HttpReply::json(body));

  for (const auto& c : cases) {
    const auto reply = send(to(c.provider, server.base_url()));
    ASSERT_FALSE(reply) << c.provider << " " << c.message;
    EXPECT_EQ(reply.error(), c.message);
  }
  // Only the fixed beginning is compared; what follows is detail about the parse failure.
  EXPECT_THAT(send(to("deepseek", server.base_url())).error(), StartsWith("解析响应失败: "));
  // The providers pair with the passing bodies by position: the code 1.0, which is not an integer,
  // goes to minimax_token_plan, and the body with a failure code and the sensitive flag goes to
  // deepseek, which ignores both.
  for (const char* provider : {"minimax", "minimax_token_plan", "deepseek"}) {
    const auto reply = send(to(provider, server.base_url()));
    ASSERT_TRUE(reply) << provider << ": " << reply.error();
    EXPECT_EQ(reply->text, "ok");
  }
}

TEST_F(SendAiChatRequest, ATransportFailureIsRetriedOnceAndTheKeyStaysOutOfEveryText) {
  log::Capture capture;
  // Port 1 of this machine: nobody listens, and the client's own error names the URL.
  AiChatRequest gemini = to("gemini", "http://127.0.0.1:1/v1beta");
  gemini.api_key = std::string(kGeminiKey);
  const auto reply = send(gemini);
  ASSERT_FALSE(reply);
  // The whole text is compared, so neither the URL nor the client's own error can slip into what
  // the user reads.
  EXPECT_EQ(reply.error(), "请求失败: 无法连接服务器，请检查网络");

  int retries = 0;
  int failures = 0;
  for (const auto& line : capture.lines()) {
    EXPECT_THAT(line.message, ::testing::Not(HasSubstr(kGeminiKey)));
    // Each matching line adds one, as true converts to 1. One warning followed by one error means
    // two attempts in all: the first failure leads to the retry and the second ends the request.
    retries += line.level == log::Level::warn && line.message.starts_with("[AI Chat] transport_retry provider=gemini ");
    failures += line.level == log::Level::error &&
                line.message.starts_with("[AI Chat] request_failed_after_retry provider=gemini ");
  }
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace orvane::chat
