// One streamed chat request against the test kit's loopback server: the body
// asks for a stream, the answer is assembled as it arrives and shown to the
// observer, and a refused request, a body that ends early, a provider that
// does not stream and a stop while the server holds the stream each end the
// way the chat runner expects.
#include <gtest/gtest.h>

#include "chat/streaming/chat_stream.h"
#include "core/runtime/runtime.h"
#include "support/http_test_server.h"
#include "support/runtime_options.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;
using namespace std::chrono_literals;

struct ChatStream : ::testing::Test {
  agent::LlmRequest request(std::string provider = "chat_stream_test") {
    agent::LlmRequest out;
    out.messages = messages;
    out.base_url = server.url("/v1");
    out.model = "test-model";
    out.provider = std::move(provider);
    out.api_key = "sk-test";
    return out;
  }
  Result<agent::ModelAnswer> run(agent::LlmRequest req, core::runtime::CancellationToken stop = {}) {
    StreamObserver observer = [this](const StreamSnapshot& snapshot) -> boost::asio::awaitable<Result<void>> {
      shown.emplace_back(snapshot.text);
      co_return Result<void>();
    };
    auto task = runtime.spawn(stream_chat_turn(std::move(req), std::move(stop), std::move(observer)));
    return std::move(task).join().value();
  }

  std::vector<Value> messages{Value{{"role", "user"}, {"content", "hi"}}};
  std::vector<std::string> shown;
  test::HttpTestServer server;
  core::runtime::Runtime runtime{test::two_workers()};
};

TEST_F(ChatStream, AStreamedAnswerIsAssembledAsItArrives) {
  server.on("POST", "/v1/chat/completions",
            test::HttpReply::sse({{R"({"id":"c1","choices":[{"delta":{"content":"你"}}]})"},
                                  {R"({"choices":[{"delta":{"content":"好"},"finish_reason":"stop"}]})"},
                                  {R"({"choices":[],"usage":{"prompt_tokens":3}})"},
                                  {"[DONE]"}}));
  auto answer = run(request());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->body["choices"][0]["message"]["content"], "你好");
  EXPECT_EQ(answer->body["usage"], Value::parse(R"({"prompt_tokens":3})"));
  EXPECT_EQ(shown, (std::vector<std::string>{"你", "你好"}));
  const auto sent = server.requests().at(0);
  const Value body = Value::parse(sent.body);
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["stream_options"], Value::parse(R"({"include_usage":true})"));
  EXPECT_EQ(sent.header("Authorization"), "Bearer sk-test");
}

TEST_F(ChatStream, RefusalsAndEarlyEndsGiveTheRunnersTexts) {
  std::string body(600, 'x');
  body[3] = '\r';
  server.on("POST", "/v1/chat/completions", test::HttpReply::text(body, 429));
  auto refused = run(request());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "API error 429 Too Many Requests: xxx " + std::string(496, 'x'));

  test::HttpTestServer early;
  early.on("POST", "/v1/chat/completions", test::HttpReply::sse({{R"({"choices":[{"delta":{"content":"a"}}]})"}}));
  auto req = request();
  req.base_url = early.url("/v1");
  EXPECT_EQ(run(std::move(req)).error(), "Chat streaming ended before a completion event");
  EXPECT_EQ(run(request("gemini")).error(), "Chat streaming is not supported for provider gemini");
}

TEST_F(ChatStream, AStopWhileTheServerHoldsTheStreamEndsItAtOnce) {
  auto reply = test::HttpReply::sse({{R"({"choices":[{"delta":{"content":"a"}}]})"}, {"[DONE]"}});
  reply.hold_at = 1;
  server.on("POST", "/v1/chat/completions", reply);
  core::runtime::CancellationToken stop;
  StreamObserver observer = [stop](const StreamSnapshot&) -> boost::asio::awaitable<Result<void>> {
    stop.cancel();  // the first delta arrived; the rest is held
    co_return Result<void>();
  };
  auto task = runtime.spawn(stream_chat_turn(request(), stop, std::move(observer)));
  EXPECT_EQ(std::move(task).join().value().error(), "cancelled");
  server.release();
}

}  // namespace
}  // namespace orvane::chat
