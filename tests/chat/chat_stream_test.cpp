// One streamed chat request against the test kit's loopback server: the body
// asks for a stream, the answer is assembled as it arrives and shown to the
// observer, and a refused request, a body that ends early, a provider that
// does not stream and a stop while the server holds the stream each end the
// way the chat runner expects.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "agent/llm_client/llm_request.h"
#include "chat/streaming/chat_stream.h"
#include "core/runtime/runtime.h"
#include "support/fake_language_model_server.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/model_peers.h"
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

// The waits' limits on the runtime's virtual clock: the scripted server
// sends at once, the test moves the clock.
struct ChatStreamLimits : ChatStream {
  using Script = test::FakeLanguageModelServer::StreamScript;
  agent::LlmRequest fake_request() {
    agent::LlmRequest out = request();
    out.base_url = model.base_url();
    return out;
  }
  // Waits (in real time, for the workers) until a timer is armed.
  bool a_wait_is_armed() {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (clock_runtime.virtual_timers()->armed() == 0) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::yield();
    }
    return true;
  }
  test::FakeLanguageModelServer model;
  core::runtime::Runtime clock_runtime{{.worker_threads = 2, .virtual_time = true}};
};

TEST_F(ChatStreamLimits, AStreamThatKeepsDeliveringOutlastsTheLimit) {
  Script script;
  std::string whole;
  for (int i = 0; i < 199; ++i) {
    script.events.push_back(R"({"choices":[{"index":0,"delta":{"content":"x"}}]})");
    whole += "x";
  }
  script.events.push_back(R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})");
  model.stream(test::LmWire::chat_completions, script);
  // Events read together show as one snapshot: the time goes on by 750 ms for each character shown.
  std::size_t shown = 0;
  StreamObserver observer = [this, &shown](const StreamSnapshot& snapshot) -> boost::asio::awaitable<Result<void>> {
    for (; shown < snapshot.text.size(); ++shown) {
      clock_runtime.advance(750ms);  // 150 s in all, never two minutes between two chunks
    }
    co_return Result<void>();
  };
  auto task = clock_runtime.spawn(stream_chat_turn(fake_request(), {}, std::move(observer)));
  auto answer = std::move(task).join().value();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->body["choices"][0]["message"]["content"], whole);
  EXPECT_EQ(shown, 199u);
}

TEST_F(ChatStreamLimits, ASilenceLongerThanTheLimitEndsTheRead) {
  for (const auto silence : {119s, 121s}) {
    test::FakeLanguageModelServer server;
    Script script{test::FakeLanguageModelServer::chat_completions_events("first")};
    script.hold_at = 1;
    server.stream(test::LmWire::chat_completions, script);
    agent::LlmRequest req = request();
    req.base_url = server.base_url();
    std::promise<void> first;
    StreamObserver observer = [&first](const StreamSnapshot& snapshot) -> boost::asio::awaitable<Result<void>> {
      if (snapshot.text == "first") first.set_value();
      co_return Result<void>();
    };
    auto task = clock_runtime.spawn(stream_chat_turn(std::move(req), {}, std::move(observer)));
    first.get_future().wait();
    ASSERT_TRUE(a_wait_is_armed());
    clock_runtime.advance(silence);
    // Past the limit the read must end without the held chunk: a chunk let go
    // now could still win against the timer's cancellation.
    const bool within_limit = silence < kChatStreamWaitLimit;
    if (within_limit) server.http().release();
    auto answer = std::move(task).join().value();
    server.http().release();
    if (within_limit) {
      EXPECT_TRUE(answer) << answer.error();
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), "Chat streaming read failed: operation timed out: no answer within 120 s");
    }
  }
}

// A router's stream that sends its head and then only keep-alive comments,
// one every few milliseconds of real time while the test moves the virtual
// clock by 5 s between them: the comments carry no answer, so the notice
// comes at 10 s of the one wait and the read ends at 120 s, as for a silent
// service; a comment never starts the wait again. Nor does an event that
// changes nothing of the answer (a router's empty chunk).
TEST_F(ChatStreamLimits, KeepAliveCommentsAloneAreWaitedOnAsSilence) {
  for (const std::string& keep_alive : {std::string(": ping\n\n"), test::format_sse_event({R"({"choices":[]})"})}) {
    SCOPED_TRACE(keep_alive);
    test::HttpTestServer router;
    test::HttpReply pings = test::HttpReply::chunked(std::vector<std::string>(4000, keep_alive), 5ms);
    pings.headers.push_back({"Content-Type", "text/event-stream"});
    router.on("POST", "/v1/chat/completions", pings);
    agent::LlmRequest req = request();
    req.base_url = router.url("/v1");
    std::atomic<int> told = 0;
    std::atomic<std::int64_t> left_ms = -1;
    StreamObserver observer = [](const StreamSnapshot&) -> boost::asio::awaitable<Result<void>> { co_return Result<void>(); };
    StreamSilenceObserver on_silence = [&](std::chrono::milliseconds left) {
      left_ms = left.count();
      ++told;
    };
    auto task = clock_runtime.spawn(stream_chat_turn(std::move(req), {}, std::move(observer), std::move(on_silence)));
    ASSERT_TRUE(router.wait_for_requests(1));
    ASSERT_TRUE(a_wait_is_armed());
    // Pings arrive between the steps (each step is one ping's 5 s on the virtual clock).
    auto step = [&](std::chrono::milliseconds by) {
      std::this_thread::sleep_for(20ms);
      clock_runtime.advance(by);
      std::this_thread::sleep_for(20ms);
    };
    step(5s);
    step(4900ms);
    EXPECT_EQ(told, 0);
    step(100ms);  // 10 s since the request
    ASSERT_TRUE(test::eventually([&] { return told == 1; }));
    EXPECT_EQ(left_ms, 110000);
    for (int i = 0; i < 21; ++i) step(5s);  // 115 s
    step(4900ms);
    EXPECT_FALSE(task.is_finished());
    EXPECT_EQ(told, 1);
    step(100ms);  // 120 s
    auto answer = std::move(task).join().value();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Chat streaming read failed: operation timed out: no answer within 120 s");
    EXPECT_EQ(told, 1);
  }
}

// aimock streams a call in both streamed formats; each assembles into the
// call its non-streamed answer gives.
TEST(ChatStreamPeer, StreamedCallsAssembleIntoTheNonStreamedCall) {
  const test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_chat"));
  ASSERT_TRUE(peer.started()) << peer.log();
  core::runtime::Runtime runtime{test::two_workers()};
  const std::vector<Value> messages{Value{{"role", "user"}, {"content", "read my notes"}}};
  const std::vector<Value> tools{Value::parse(
      R"({"type":"function","function":{"name":"read_file","description":"reads","parameters":{"type":"object"}}})")};
  for (const char* provider : {"deepseek", "openai"}) {
    SCOPED_TRACE(provider);
    agent::LlmRequest req{.messages = messages, .tool_definitions = tools, .base_url = peer.base_url() + "/v1",
                          .model = "gpt-test", .provider = provider, .api_key = "sk-test"};
    StreamObserver observer = [](const StreamSnapshot&) -> boost::asio::awaitable<Result<void>> { co_return Result<void>(); };
    auto streamed = runtime.spawn(stream_chat_turn(req, {}, std::move(observer))).join().value();
    ASSERT_TRUE(streamed) << streamed.error();
    auto plain = runtime.spawn(agent::send_llm_request(nullptr, req)).join().value();
    ASSERT_TRUE(plain) << plain.error();
    const auto streamed_calls = agent::parse_tool_calls(*streamed);
    const auto plain_calls = agent::parse_tool_calls(*plain);
    ASSERT_EQ(streamed_calls.size(), 1u);
    ASSERT_EQ(plain_calls.size(), 1u);
    EXPECT_EQ(streamed_calls[0].id, "call_read");
    EXPECT_EQ(streamed_calls[0].id, plain_calls[0].id);
    EXPECT_EQ(streamed_calls[0].name, plain_calls[0].name);
    EXPECT_EQ(streamed_calls[0].arguments, Value::parse(R"({"path":"notes.md"})"));
    EXPECT_EQ(streamed_calls[0].arguments, plain_calls[0].arguments);
  }
  const Value journal = Value::parse(peer.journal());
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0]["body"]["stream"], true);
  EXPECT_EQ(journal[2]["path"], "/v1/responses");
  EXPECT_EQ(journal[2]["body"]["stream"], true);
}

}  // namespace
}  // namespace orvane::chat
