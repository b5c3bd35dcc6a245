// The Aliyun clients against the scripted fake service: a Qwen realtime
// and a Fun-ASR dictation, the Qwen close reasons, the Fun-ASR task start
// (a ping on the way, failures) with its temporary vocabulary deleted once
// on every path, and the Fun-ASR Flash request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "asr/cloud/aliyun/fun_asr_client.h"
#include "asr/cloud/aliyun/fun_asr_flash.h"
#include "asr/cloud/aliyun/qwen_realtime_client.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr_test_support.h"
#include "audio/pcm/wav.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "support/fake_aliyun_server.h"
#include "support/runtime_options.h"
#include "support/ws_test_server.h"
#include "support/eventually.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using net::WebSocketMessage;

using orvane::test::two_workers;

using orvane::test::eventually;

// Reads until the final text or another end.
asio::awaitable<AsrOutcome> read_to_end(AsrStream& stream) {
  AsrOutcome outcome = co_await stream.receive_final_text();
  while (std::holds_alternative<AsrInterim>(outcome)) outcome = co_await stream.receive_final_text();
  co_return outcome;
}

// Folds each kind of outcome into one string, so a test compares once and a failure prints its
// reason. The marks in angle brackets keep a failure from passing as a transcript.
std::string final_text(const AsrOutcome& outcome) {
  if (auto* done = std::get_if<AsrFinal>(&outcome)) return done->text;
  if (auto* failed = std::get_if<AsrServiceFailure>(&outcome)) return "<service failure> " + failed->message;
  if (auto* error = std::get_if<AsrError>(&outcome)) return "<error> " + error->message;
  return "<interim>";
}

// 3,200 samples rising in steps of 7 from -9000 to 3199 * 7 - 9000 = 13393, inside the 16-bit
// range. The values all differ, so a lost, swapped or repeated sample shows when the sent bytes
// are compared.
const std::vector<std::int16_t> kChunk = [] {
  std::vector<std::int16_t> chunk(3200);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::int16_t>(i * 7 - 9000);
  return chunk;
}();

TEST(AliyunQwenClient, StreamedDictationGivesTheJoinedCompletedTranscriptions) {
  test::FakeAliyunServer server({.transcripts = {"今天", "天气很好"}});
  // Declared after the server and so destroyed before it: the runtime is gone before the server it
  // talks to.
  core::runtime::Runtime runtime(two_workers());
  auto outcome = block_on(runtime, [&]() -> asio::awaitable<AsrOutcome> {
    QwenConnect connect{.language = "zh_CN", .api_key = "test-key", .url = server.qwen_url(), .server_vad = false};
    auto client = co_await aliyun_qwen_asr_connect(std::move(connect));
    if (!client) co_return AsrError{client.error()};
    for (int i = 0; i < 3; ++i) (void)co_await (*client)->send_audio(kChunk);
    // An empty chunk must send no message: the count of six texts below leaves no room for one.
    const std::span<const std::int16_t> nothing;
    (void)co_await (*client)->send_audio(nothing);
    (void)co_await (*client)->finish_audio();
    AsrOutcome result = co_await read_to_end(**client);
    (void)co_await (*client)->close();
    auto after = co_await (*client)->send_audio(kChunk);
    // ASSERT macros use a plain return and do not compile in a coroutine, so a wrong answer leaves
    // as an AsrError and fails the text comparison outside.
    if (after || after.error() != "Stream is closed") co_return AsrError{"a closed client still sends"};
    co_return result;
  });
  EXPECT_EQ(final_text(outcome), "今天天气很好");

  const auto handshake = server.handshakes().at(0);
  EXPECT_EQ(test::header_value(handshake, "Authorization"), "Bearer test-key");
  EXPECT_EQ(test::header_value(handshake, "OpenAI-Beta"), "realtime=v1");
  EXPECT_EQ(test::header_value(handshake, "Host"), server.qwen_url().substr(5, server.qwen_url().find('/', 5) - 5))
      << "the configured endpoint's host";
  const auto session = server.sessions().at(0);
  // The connect named no model, so this one is the client's default.
  EXPECT_EQ(session.target, "/api-ws/v1/realtime?model=qwen3-asr-flash-realtime");
  // One session.update, three audio messages, the commit and session.finish, which puts the commit
  // at index 4. ASSERT stops the test here, as the indexes below would run past a shorter list.
  ASSERT_EQ(session.texts.size(), 6u);
  const Json update = Json::parse(session.texts[0]);
  EXPECT_EQ(update["type"], "session.update");
  EXPECT_EQ(update["session"]["input_audio_transcription"]["language"], "zh");
  // With server_vad off the service is not asked to detect turns, so the client itself has to
  // commit the audio, as checked below.
  EXPECT_TRUE(update["session"]["turn_detection"].is_null());
  EXPECT_EQ(Json::parse(session.texts[4])["type"], "input_audio_buffer.commit") << "manual mode commits";
  EXPECT_EQ(Json::parse(session.texts[5])["type"], "session.finish");
  EXPECT_EQ(session.audio_frames, 3u);
  EXPECT_EQ(session.audio, pcm_le_bytes(kChunk) + pcm_le_bytes(kChunk) + pcm_le_bytes(kChunk));
}

// A service that confirms the session, then ends it: a close frame, or the
// connection dropped. The first read fails with the first text, the next
// with the second.
struct QwenEnding {
  std::optional<net::CloseFrame> close;
  // What follows the common beginning of the error. Left empty for a dropped connection, whose
  // first error is only checked by its beginning.
  std::string first;
  // After a close frame its reason is told once; the next read gets this plain text.
  std::string second = "connection closed";
};

TEST(AliyunQwenClient, ASessionEndedBeforeSessionFinishedFailsWithTheStoredReasonOnce) {
  // 1008 prints as the name Policy, 4001 as Library with its number. With code 1000 and a blank
  // reason neither is told, only that the connection closed.
  const QwenEnding endings[] = {
      {net::CloseFrame{1008, "quota"}, "code=Policy, reason=quota"},
      {net::CloseFrame{4001, "bye"}, "code=Library(4001), reason=bye"},
      {net::CloseFrame{1000, "   "}, "connection closed"},
      // The socket reports the cut as a read error; the end of the stream follows.
      {std::nullopt, "", "connection ended before session finished"},
  };
  const std::string closed = "<error> Aliyun realtime stream closed before session.finished: ";
  for (const QwenEnding& ending : endings) {
    test::WsScript script;
    // Plays the service: created, wait for the client's first message, updated. Without a close
    // frame the coroutine just returns and the connection is dropped. ending is captured by
    // reference, which holds because server and runtime end within the same pass of the loop.
    script.serve = [&ending](test::WsPeer& peer) -> asio::awaitable<void> {
      auto created = WebSocketMessage::text_message(R"({"type":"session.created"})");
      co_await peer.send(std::move(created));
      (void)co_await peer.receive();
      auto updated = WebSocketMessage::text_message(R"({"type":"session.updated"})");
      co_await peer.send(std::move(updated));
      if (ending.close) {
        auto closing = WebSocketMessage::close_message(*ending.close);
        co_await peer.send(std::move(closing));
      }
    };
    test::WsTestServer server(std::move(script));
    core::runtime::Runtime runtime(two_workers());
    auto texts = block_on(runtime, [&]() -> asio::awaitable<std::pair<std::string, std::string>> {
      QwenConnect connect{.api_key = "k", .url = server.url("/api-ws/v1/realtime")};
      auto client = co_await aliyun_qwen_asr_connect(std::move(connect));
      if (!client) co_return std::pair{client.error(), std::string()};
      // Two reads in a row: the first takes the stored reason, the second must still end instead
      // of waiting for a message that cannot come.
      const std::string first = final_text(co_await (*client)->receive_final_text());
      const std::string second = final_text(co_await (*client)->receive_final_text());
      co_return std::pair{first, second};
    });
    if (ending.close) {
      EXPECT_EQ(texts.first, closed + ending.first);
    } else {
      EXPECT_TRUE(texts.first.starts_with("<error> WebSocket error: ")) << texts.first;
    }
    EXPECT_EQ(texts.second, closed + ending.second);
  }
}

// The service ends the session while audio is still going out: the failed
// send says how it ended, not that the write was cancelled.
TEST(AliyunQwenClient, AnAudioSendAfterTheServiceEndedTheSessionSaysHowItEnded) {
  const struct {
    std::optional<net::CloseFrame> close;
    std::string failure;  // its beginning
  } endings[] = {
      {net::CloseFrame{1008, "Access denied"}, "WebSocket closed by server: code=Policy, reason=Access denied"},
      {std::nullopt, "WebSocket error: "},
  };
  for (const auto& ending : endings) {
    test::WsScript script;
    // Ends the session only after the first audio message has come in, so the client is in the
    // middle of sending.
    script.serve = [&ending](test::WsPeer& peer) -> asio::awaitable<void> {
      auto created = WebSocketMessage::text_message(R"({"type":"session.created"})");
      co_await peer.send(std::move(created));
      (void)co_await peer.receive();
      auto updated = WebSocketMessage::text_message(R"({"type":"session.updated"})");
      co_await peer.send(std::move(updated));
      (void)co_await peer.receive();  // the first audio
      if (ending.close) {
        auto closing = WebSocketMessage::close_message(*ending.close);
        co_await peer.send(std::move(closing));
      }
    };
    test::WsTestServer server(std::move(script));
    core::runtime::Runtime runtime(two_workers());
    auto failure = block_on(runtime, [&]() -> asio::awaitable<std::string> {
      QwenConnect connect{.api_key = "k", .url = server.url("/api-ws/v1/realtime")};
      auto client = co_await aliyun_qwen_asr_connect(std::move(connect));
      if (!client) co_return "connect: " + client.error();
      // A send may still succeed before the client has noticed the end, so it tries up to 500
      // times, 5 ms apart: at least 2.5 s before it gives up.
      for (int i = 0; i < 500; ++i) {
        if (auto sent = co_await (*client)->send_audio(kChunk); !sent) co_return sent.error();
        co_await core::runtime::sleep(std::chrono::milliseconds(5));
      }
      // Matches neither expected beginning, so a client that never notices the end fails the test.
      co_return std::string("every send went out");
    });
    EXPECT_TRUE(failure.starts_with(ending.failure)) << failure;
  }
}

TEST(AliyunQwenClient, ARefusedHandshakeIsNotRetriedAndNamesTheKey) {
  test::WsScript script;
  // Answers each handshake with 401, so a second try would be refused as well and add a second
  // entry to the targets compared below.
  script.answer = [](std::string_view, const test::HttpHeaders&) { return test::WsHandshakeAnswer{.status = 401}; };
  script.serve = [](test::WsPeer&) -> asio::awaitable<void> { co_return; };
  test::WsTestServer server(std::move(script));
  core::runtime::Runtime runtime(two_workers());
  auto connected = block_on(runtime, [&] {
    return aliyun_qwen_asr_connect({.api_key = "k", .url = server.url("/api-ws/v1/realtime?x=1")});
  });
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), "阿里云语音识别鉴权失败，请检查 API Key 是否正确");
  // The URL already has a query, so model is added with & and not with a second question mark. The
  // single entry shows that there was one attempt.
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/api-ws/v1/realtime?x=1&model=qwen3-asr-flash-realtime"});
}

// Points both the WebSocket endpoint and the REST base, which serves the vocabulary requests, at
// the fake server. The empty model makes the client choose its default, checked below as
// fun-asr-realtime.
FunAsrConnect fun_asr_connect(const test::FakeAliyunServer& server, std::vector<std::string> hotwords) {
  return {.api_key = "test-key",
          .endpoint = server.fun_asr_url(),
          .model = "",
          .hotwords = std::move(hotwords),
          .rest = {.base = server.rest_base()}};
}

// With one hotword, so every task has a vocabulary.
FunAsrConnect fun_asr_connect(const test::FakeAliyunServer& server) {
  std::vector<std::string> hotwords = {"Orvane"};
  return fun_asr_connect(server, std::move(hotwords));
}

TEST(AliyunFunAsrClient, DictationSendsRawPcmAndGivesTheEndedSentencesThenDeletesTheVocabularyOnce) {
  test::FakeAliyunServer server({.transcripts = {"你好，", "阿里云"}});
  core::runtime::Runtime runtime(two_workers());
  auto outcome = block_on(runtime, [&]() -> asio::awaitable<AsrOutcome> {
    // Padded, repeated and blank entries: the list still leads to a single vocabulary.
    FunAsrConnect connect = fun_asr_connect(server, {" Orvane ", "Orvane", "  "});
    auto client = co_await aliyun_fun_asr_connect(std::move(connect));
    if (!client) co_return AsrError{client.error()};
    for (int i = 0; i < 2; ++i) (void)co_await (*client)->send_audio(kChunk);
    (void)co_await (*client)->finish_audio();
    AsrOutcome first = co_await (*client)->receive_final_text();
    if (!std::holds_alternative<AsrInterim>(first)) co_return first;
    AsrOutcome result = co_await read_to_end(**client);
    (void)co_await (*client)->close();
    (void)co_await (*client)->close();
    co_return result;
  });
  EXPECT_EQ(final_text(outcome), "你好，阿里云");
  EXPECT_EQ(server.vocabulary_creations(), 1);
  EXPECT_EQ(server.deleted_vocabularies(), std::vector<std::string>{"vocab-1"}) << "two closes, one delete";

  const auto session = server.sessions().at(0);
  EXPECT_EQ(session.target, "/api-ws/v1/inference/");
  EXPECT_EQ(test::header_value(server.handshakes().at(0), "Authorization"), "Bearer test-key");
  const Json run_task = Json::parse(session.texts.at(0));
  EXPECT_EQ(run_task["payload"]["model"], "fun-asr-realtime");
  EXPECT_EQ(run_task["payload"]["parameters"]["vocabulary_id"], "vocab-1");
  EXPECT_EQ(std::string(run_task["header"]["task_id"]).size(), 41u);
  EXPECT_EQ(session.audio, pcm_le_bytes(kChunk) + pcm_le_bytes(kChunk));
  // This comes right after run-task in the list of texts, so the two audio chunks went as binary
  // frames and not as text messages.
  const Json finish = Json::parse(session.texts.at(1));
  EXPECT_EQ(finish["header"]["action"], "finish-task");
  EXPECT_EQ(finish["header"]["task_id"], run_task["header"]["task_id"]);
}

TEST(AliyunFunAsrClient, APingWhileTheTaskStartsIsAnsweredAndTheStartGoesOn) {
  test::FakeAliyunServer server({.fun_asr_start = test::FunAsrStart::ping_then_started});
  core::runtime::Runtime runtime(two_workers());
  auto started = block_on(runtime, [&]() -> asio::awaitable<Result<void>> {
    auto client = co_await aliyun_fun_asr_connect(fun_asr_connect(server));
    if (!client) co_return fail(client.error());
    (void)co_await (*client)->close();
    co_return Result<void>{};
  });
  EXPECT_TRUE(started) << started.error();
  // Read once, without polling: the delete is expected to have reached the server by the time
  // close returns.
  EXPECT_EQ(server.vocabulary_deletions(), 1);
}

TEST(AliyunFunAsrClient, WithoutUsableHotwordsOrAVocabularyTheTaskStartsPlain) {
  // The service refuses to create a vocabulary. That may cost the hotwords but must not stop the
  // dictation.
  test::FakeAliyunServer server({.vocabulary_create_status = 401});
  core::runtime::Runtime runtime(two_workers());
  auto started = block_on(runtime, [&]() -> asio::awaitable<Result<void>> {
    // The empty list must make no request; the second makes one that is refused. Hence one
    // creation is counted below, though no vocabulary exists to delete.
    const std::vector<std::vector<std::string>> lists = {{}, {"Orvane"}};
    for (const auto& hotwords : lists) {
      auto client = co_await aliyun_fun_asr_connect(fun_asr_connect(server, hotwords));
      if (!client) co_return fail(client.error());
      (void)co_await (*client)->close();
    }
    co_return Result<void>{};
  });
  EXPECT_TRUE(started) << started.error();
  EXPECT_EQ(server.vocabulary_creations(), 1) << "no request without entries";
  EXPECT_EQ(server.vocabulary_deletions(), 0);
  for (const auto& session : server.sessions()) {
    EXPECT_FALSE(Json::parse(session.texts.at(0))["payload"]["parameters"].contains("vocabulary_id"));
  }
}

// The temporary vocabulary is deleted exactly once whichever way the task ends.
TEST(AliyunFunAsrClient, TheVocabularyIsDeletedOnceOnEveryPath) {
  struct Case {
    const char* path;
    test::FakeAliyunOptions options;
    // Empty means that any text naming a WebSocket failure will do.
    std::string expected;  // the connect's failure, or the outcome after it started
  };
  const Case cases[] = {
      Case{"service error at the start", test::FakeAliyunOptions{.fun_asr_start = test::FunAsrStart::failed},
           "阿里云 Fun-ASR 错误: InvalidParameter - bad task"},
      // A cut connection fails whichever socket operation meets it first,
      // in that socket's words (end of file, reset, cancelled send).
      Case{"dropped before the start", test::FakeAliyunOptions{.fun_asr_start = test::FunAsrStart::dropped}, ""},
      Case{"dropped while streaming", test::FakeAliyunOptions{.drop_at_first_audio = true}, ""},
      Case{"traffic limit while streaming", test::FakeAliyunOptions{.traffic_limited_sessions = 1},
           "<service failure> Throttling: Input traffic exceeds the limit"},
  };
  for (const auto& c : cases) {
    test::FakeAliyunServer server(c.options);
    core::runtime::Runtime runtime(two_workers());
    const std::string ended = block_on(runtime, [&]() -> asio::awaitable<std::string> {
      auto client = co_await aliyun_fun_asr_connect(fun_asr_connect(server));
      // The first two cases end here, before there is a client to close, and the delete must still
      // go out.
      if (!client) co_return client.error();
      (void)co_await (*client)->send_audio(kChunk);
      (void)co_await (*client)->finish_audio();
      const std::string text = final_text(co_await read_to_end(**client));
      (void)co_await (*client)->close();
      co_return text;
    });
    if (c.expected.empty()) {
      EXPECT_TRUE(ended.find("WebSocket ") != std::string::npos) << c.path << ": " << ended;
    } else {
      EXPECT_EQ(ended, c.expected) << c.path;
    }
    // The delete may still be under way when the coroutine returns, so the test polls for it. The
    // 50 ms after that give a mistaken second delete time to arrive before the whole list is
    // compared.
    EXPECT_TRUE(eventually([&] { return server.vocabulary_deletions() == 1; })) << c.path;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.deleted_vocabularies(), std::vector<std::string>{"vocab-1"}) << c.path;
  }
}

TEST(AliyunFunAsrClient, ACancelledStartOrADroppedClientStillDeletesTheVocabulary) {
  {
    // The fake does not answer run-task, so the connect is still waiting when it is aborted.
    test::FakeAliyunServer server({.fun_asr_start = test::FunAsrStart::silent});
    core::runtime::Runtime runtime(two_workers());
    auto connecting = runtime.spawn(aliyun_fun_asr_connect(fun_asr_connect(server)));
    // Waits until run-task has arrived. Its vocabulary must exist by then, since run-task carries
    // the id, so the abort falls between the creation of the vocabulary and the start of the task.
    ASSERT_TRUE(eventually([&] { return !server.sessions().empty() && !server.sessions()[0].texts.empty(); }));
    connecting.abort();
    EXPECT_TRUE(eventually([&] { return server.vocabulary_deletions() == 1; })) << "cancelled while waiting for the start";
  }
  {
    test::FakeAliyunServer server;
    core::runtime::Runtime runtime(two_workers());
    // The client is destroyed as the coroutine ends, and a destructor cannot co_await the delete.
    // The delete has to run on by itself, so runtime and server stay in scope while the test
    // polls.
    auto dropped = block_on(runtime, [&]() -> asio::awaitable<bool> {
      auto client = co_await aliyun_fun_asr_connect(fun_asr_connect(server));
      co_return client.has_value();  // the client goes without close
    });
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(eventually([&] { return server.vocabulary_deletions() == 1; })) << "dropped without close";
  }
}

TEST(FunAsrFlash, TheRequestAndItsFailures) {
  test::FakeAliyunServer server;
  const std::string path = "/api/v1/services/aigc/multimodal-generation/generation";
  // Two replies for one path: the first call gets the text, the second the 401.
  server.http().on("POST", path, test::HttpReply::json(R"({"output":{"choices":[{"message":{"content":[{"text":"你好"}]}}]}})"));
  server.http().on("POST", path, test::HttpReply::json(R"({"message":"denied"})", 401));
  core::runtime::Runtime runtime(two_workers());
  const std::string wav = audio::write_wav_i16(std::vector<std::int16_t>(1600, 3), 16000);
  auto transcribe = [&] {
    return block_on(runtime, [&] {
      // The blank model stands for the default, which the request body and the error text below
      // name.
      return transcribe_fun_asr_flash({.base = server.rest_base()}, "test-key", " ", wav, {"Orvane"});
    });
  };
  auto first = transcribe();
  EXPECT_EQ(first.value_or(first.error()), "你好");
  auto refused = transcribe();
  ASSERT_FALSE(refused);
  // Names the model and the HTTP status; the word denied from the reply's body is not passed on.
  EXPECT_EQ(refused.error(), "阿里云语音识别模型 fun-asr-flash-2026-06-15 请求失败: HTTP 401");

  const auto request = server.http().requests().at(0);
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
  EXPECT_EQ(request.header("X-DashScope-SSE"), "disable");
  const Json body = Json::parse(request.body);
  EXPECT_EQ(body["model"], "fun-asr-flash-2026-06-15");
  EXPECT_EQ(body["input"]["messages"].size(), 3u);
}

}  // namespace
}  // namespace orvane::asr::cloud
