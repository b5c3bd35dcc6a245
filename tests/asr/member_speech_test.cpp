// The member speech service against its local stand-in: the token request,
// the socket address rules, the configuration and its size limit, readiness,
// streamed results with model time and correction, and the batch
// transcription's framing and priming.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include <thread>

#include "account/account_service.h"
#include "asr/cloud/member/member_batch.h"
#include "asr/cloud/member/member_client.h"
#include "asr/cloud/member/member_connect.h"
#include "asr/speech_providers.h"
#include "asr_test_support.h"
#include "core/runtime/runtime.h"
#include "support/fake_member_speech_server.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;
using net::WebSocketMessage;

TEST(MemberAddress, OnlyAWssAddressOnTheAccountServicesHostIsUsed) {
  struct Case {
    std::string_view address;
    std::string_view base;
    bool allowed;
  };
  // The host comparison ignores case, and a port or a trailing slash on the base makes no
  // difference. Text before an @ is user information, so the fourth address really points at
  // asr.example. The last two rows show that localhost is accepted only when the account service
  // is itself on this machine; the two loopback spellings and their ports may differ.
  for (const Case& c : std::initializer_list<Case>{
           {"wss://api.orvane.app/v1/speech/ws?token=t", "https://api.orvane.app", true},
           {"wss://API.orvane.app:443/ws", "https://api.orvane.app/", true},
           {"wss://asr.example/ws", "https://api.orvane.app", false},
           {"wss://api.orvane.app@asr.example/ws", "https://api.orvane.app", false},
           {"https://api.orvane.app/ws", "https://api.orvane.app", false},
           {"wss://localhost:9/ws", "http://127.0.0.1:8", true},
           {"wss://localhost:9/ws", "https://api.orvane.app", false},
       }) {
    EXPECT_EQ(check_member_ws_address(c.address, c.base).has_value(), c.allowed) << c.address << " on " << c.base;
  }
}

// The second argument says whether "buffering_ready" is enough to end the wait. With true it ends
// as Buffering, with false the wait goes on; "ready" ends it even with false.
TEST(MemberReadiness, FramesEndTheWaitKeepItOrFail) {
  auto text = [](std::string json) { return WebSocketMessage::text_message(std::move(json)); };
  EXPECT_EQ(std::get<MemberReadiness>(member_readiness_message(text(R"({"type":"buffering_ready"})"), true)),
            MemberReadiness::Buffering);
  EXPECT_TRUE(std::holds_alternative<MemberKeepWaiting>(member_readiness_message(text(R"({"type":"buffering_ready"})"), false)));
  EXPECT_EQ(std::get<MemberReadiness>(member_readiness_message(text(R"({"type":"ready"})"), false)), MemberReadiness::Ready);
  for (const char* skipped : {R"({"type":"pong"})", R"({"type":"connected"})"}) {
    EXPECT_TRUE(std::holds_alternative<MemberKeepWaiting>(member_readiness_message(text(skipped), true))) << skipped;
  }
  // Binary frames carry no status, so they are passed over like "pong".
  EXPECT_TRUE(std::holds_alternative<MemberKeepWaiting>(member_readiness_message(WebSocketMessage::binary_message("x"), true)));
  // std::get throws if the frame did not produce an error, so a frame that is wrongly accepted
  // fails the test as well.
  auto message = [&](WebSocketMessage frame) { return std::get<MemberReadinessError>(member_readiness_message(frame, true)).message; };
  EXPECT_EQ(message(text(R"({"type":"error","message":"busy","code":"E1"})")), "语音识别错误: busy (E1)");
  // An empty code is treated like none, and no empty brackets are added to the message.
  EXPECT_EQ(message(text(R"({"type":"error","message":"busy","code":""})")), "语音识别错误: busy");
  // A final result before any audio has gone out means the service stopped early, so it counts as
  // a failure and not as a result.
  EXPECT_EQ(message(text(R"({"type":"final"})")), "语音识别服务在音频发送完成前提前结束");
  EXPECT_EQ(message(WebSocketMessage::close_message()), "WebSocket 意外关闭（等待语音识别服务就绪）");
  EXPECT_TRUE(message(text("not json")).starts_with("解析语音识别服务就绪消息失败: "));
}

TEST(MemberConfig, KeysInOrderAndAbsentOnesLeftOut) {
  MemberCorrectionSettings correction{.organize_level = "light", .skills = "s"};
  // The hotwords travel as a string that itself holds JSON, hence the escaped quotes. Inside the
  // correction, "enabled" and the revision appear although the test sets neither, while the
  // dictionary is left out because it was not given. The comparison is on exact text, so the key
  // order counts too.
  EXPECT_EQ(member_config_message(R"({"hotwords":[]})", "zh", correction),
            R"({"type":"config","hotwords":"{\"hotwords\":[]}","language":"zh","member_correction":{"enabled":true,)"
            R"("voice_input_revision":"1.4","organize_level":"light","skills":"s"}})");
  EXPECT_EQ(member_config_message(std::nullopt, std::nullopt, std::nullopt), R"({"type":"config"})");
  EXPECT_EQ(member_asr_model_or_default({}), "orvane-asr");
  config::OrvaneMemberAsrConfig empty_model;
  empty_model.model = "";
  // Only an absent model gets the default; an empty one is kept as it is. Later, a blank model
  // leads to a token request without a body.
  EXPECT_EQ(member_asr_model_or_default(empty_model), "");
  EXPECT_TRUE(is_member_service_error_text("AUTH_EXPIRED: 登录已过期，请重新登录"));
  EXPECT_FALSE(is_member_service_error_text("WebSocket 连接失败: 连接超时，请检查网络"));
}

// Runs a speech server inside the test and points the account service at it. Derived fixtures pass
// options to change what that server answers.
struct MemberService : ::testing::Test {
  explicit MemberService(test::FakeMemberSpeechOptions options = {}) : server(std::move(options)) {}

  test::FakeMemberSpeechServer server;
  // Needs the server's address, so it must stay declared after the server. A test that wants
  // different answers starts a second server and puts another override on top of this one.
  account::ScopedAccountServiceOverride account{{server.account_base_url(), ""}};
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 2}};

  // Builds valid inputs for the test server. The spaces around the language are deliberate: the
  // expected config holds "zh", so the client has to trim them.
  MemberConnect connect(std::optional<std::string> hotwords = std::nullopt,
                        std::optional<MemberCorrectionSettings> correction = std::nullopt) {
    MemberConnect inputs{.hotwords = std::move(hotwords),
                         .language = " zh ",
                         .model = "orvane-asr",
                         .login_token = "login-1",
                         .correction = std::move(correction)};
    // The socket address uses TLS, and this CA file belongs to the test server.
    inputs.network.ca_file = server.ca_file().string();
    return inputs;
  }
};

// Opens a stream, sends a little audio, ends it and reads up to the final text.
struct Streamed {
  std::vector<AsrOutcome> outcomes;
  // The second fields hold the result of taking the same value again, which shows that a take
  // empties the stream's copy.
  std::optional<std::uint64_t> model_ms, model_ms_again;
  std::optional<AsrCorrection> correction, correction_again;
  std::optional<std::string> session_id;
};

// Runs one whole session and collects what came back, so the tests only compare fields. The lambda
// may capture by reference because block_on returns only after the coroutine has finished.
Streamed stream_once(core::runtime::Runtime& runtime, MemberConnect connect) {
  return block_on(runtime, [&]() -> asio::awaitable<Streamed> {
    Streamed streamed;
    auto opened = co_await member_asr_open_stream(std::move(connect));
    if (!opened) {
      // A failed opening is recorded as an AsrError outcome, so tests read both kinds of failure
      // from the same list.
      streamed.outcomes.push_back(AsrError{opened.error()});
      co_return streamed;
    }
    AsrStream& stream = **opened;
    // 3200 samples of two bytes each make the single 6400-byte frame that the streaming test looks
    // for on the server.
    const std::vector<std::int16_t> samples(3200, 1);
    (void)co_await stream.send_audio(samples);
    (void)co_await stream.finish_audio();
    // Reads past interim results and stops at the first outcome of another kind, so a final text
    // or a failure is always the last entry.
    for (;;) {
      streamed.outcomes.push_back(co_await stream.receive_final_text());
      if (!std::holds_alternative<AsrInterim>(streamed.outcomes.back())) break;
    }
    // The extras are read after the last outcome and before the close, since they arrive with the
    // result messages.
    streamed.model_ms = stream.take_model_ms();
    streamed.model_ms_again = stream.take_model_ms();
    streamed.correction = stream.take_correction();
    streamed.correction_again = stream.take_correction();
    // Copied into a string because the stream is gone once the coroutine returns.
    if (auto id = stream.session_id()) streamed.session_id = std::string(*id);
    (void)co_await stream.close();
    co_return streamed;
  });
}

TEST_F(MemberService, StreamsAndReturnsTheFinalTextWithModelTimeAndCorrection) {
  MemberCorrectionSettings correction{.organize_level = "light", .dictionary = "Orvane"};
  Streamed streamed = stream_once(runtime, connect(R"({"hotwords":[{"word":"Orvane"}]})", correction));
  ASSERT_EQ(streamed.outcomes.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<AsrInterim>(streamed.outcomes[0]));
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(streamed.outcomes[1])) << std::get<AsrError>(streamed.outcomes[0]).message;
  EXPECT_EQ(std::get<AsrFinal>(streamed.outcomes[1]).text, "你好，Orvane。");
  // The first take gives 120 and the second nothing, so a caller must keep the value it took.
  EXPECT_EQ(streamed.model_ms, 120u);
  EXPECT_EQ(streamed.model_ms_again, std::nullopt);
  ASSERT_TRUE(streamed.correction);
  EXPECT_EQ(streamed.correction->original, "你好 orvane");
  EXPECT_EQ(streamed.correction->corrected, "你好，Orvane。");
  EXPECT_FALSE(streamed.correction_again);
  EXPECT_EQ(streamed.session_id, "trace-1");

  const auto token = server.token_requests().at(0);
  EXPECT_EQ(token.header("Authorization"), "Bearer login-1");
  EXPECT_EQ(token.body, R"({"model":"orvane-asr"})");
  const auto socket = server.sockets().at(0);
  // Compares the whole message, which checks the trimmed language together with the hotwords and
  // the correction.
  EXPECT_EQ(socket.config, member_config_message(R"({"hotwords":[{"word":"Orvane"}]})", "zh", correction));
  EXPECT_EQ(socket.audio_frames, std::vector<std::size_t>{6400});
}

TEST_F(MemberService, ARefusedLoginFailsAsExpiredWithoutOpeningTheSocket) {
  test::FakeMemberSpeechServer refusing({.token_status = 401, .token_error_body = R"({"message":"expired"})"});
  // Redirects only the account service; the fixture's own server keeps running but gets no
  // requests in this test.
  account::ScopedAccountServiceOverride pointed({refusing.account_base_url(), ""});
  MemberConnect inputs = connect();
  inputs.model = "  ";
  auto connected = block_on(runtime, [&]() { return member_asr_connect(std::move(inputs)); });
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), "AUTH_EXPIRED: 登录已过期，请重新登录");
  // A 401 will not change on a second try, so exactly one token request is expected, unlike for a
  // socket that cannot be reached.
  ASSERT_EQ(refusing.token_requests().size(), 1u) << "no second attempt";
  EXPECT_EQ(refusing.token_requests()[0].body, "") << "a blank model sends no body";
  EXPECT_TRUE(refusing.socket_targets().empty());
}

TEST_F(MemberService, AnOtherFailedStatusGivesTheServicesMessage) {
  test::FakeMemberSpeechServer failing({.token_status = 500, .token_error_body = R"({"message":"维护中"})"});
  account::ScopedAccountServiceOverride pointed({failing.account_base_url(), ""});
  auto connected = block_on(runtime, [&]() { return member_asr_connect(connect()); });
  // For a status other than 401 the "message" from the answer's body becomes the error text,
  // without a prefix at this level.
  EXPECT_EQ(connected.error(), "维护中");
}

// The speech service's entry names the service before a connect failure;
// an expired login keeps the prefix the pipeline recognises it by.
TEST_F(MemberService, TheEntrysConnectFailuresNameTheServiceButAnExpiredLogin) {
  const struct {
    int status;
    std::string_view failure;
  } cases[] = {{500, "Orvane云端 ASR 连接失败: 维护中"}, {401, "AUTH_EXPIRED: 登录已过期，请重新登录"}};
  // Both rounds send the same body. With 500 its message follows the service's name; with 401 it
  // is ignored in favour of the fixed text about the expired login, which must come first and
  // unprefixed so that is_member_service_error_text still recognises it.
  for (const auto& [status, failure] : cases) {
    test::FakeMemberSpeechServer failing({.token_status = status, .token_error_body = R"({"message":"维护中"})"});
    account::ScopedAccountServiceOverride pointed({failing.account_base_url(), ""});
    StreamOpening opening{.provider_id = "orvane_member", .auth_token = "login-1"};
    auto opened = block_on(runtime, [&]() { return find_speech_provider("orvane_member")->open_stream(opening); });
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), failure);
  }
}

// A port on this machine that nobody listens on, whose number holds none of
// the status codes the retry rule reads as a refusal.
unsigned short unused_local_port() {
  for (;;) {
    asio::io_context io;
    // Port 0 makes the system choose a free port. The acceptor closes when the function returns,
    // so nothing answers there afterwards.
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    const unsigned short port = probe.local_endpoint().port();
    const std::string digits = std::to_string(port);
    // Any number containing "40" is thrown away and another port drawn, for example 54012. The
    // port may appear in the error text, where the retry rule would take digits such as 401 for a
    // status and stop after one attempt.
    if (digits.find("40") == std::string::npos) return port;
  }
}

TEST_F(MemberService, AnUnreachableSocketIsTriedTwiceEachTimeWithAFreshToken) {
  test::FakeMemberSpeechServer unreachable(
      {.ws_url = "wss://localhost:" + std::to_string(unused_local_port()) + "/v1/speech/ws"});
  account::ScopedAccountServiceOverride pointed({unreachable.account_base_url(), ""});
  auto connected = block_on(runtime, [&]() { return member_asr_connect(connect()); });
  ASSERT_FALSE(connected);
  // Only the prefix is compared, because the reason after it can vary with the system.
  EXPECT_TRUE(connected.error().starts_with("WebSocket 连接失败: ")) << connected.error();
  // Two attempts with one token request each: the second attempt must not reuse the token from the
  // first.
  EXPECT_EQ(unreachable.token_requests().size(), 2u);
}

TEST_F(MemberService, AForeignSocketAddressIsRefusedBeforeAnythingIsSent) {
  test::FakeMemberSpeechServer foreign({.ws_url = "wss://asr.example.com/v1/speech/ws"});
  account::ScopedAccountServiceOverride pointed({foreign.account_base_url(), ""});
  // The token request itself succeeds here; the address in its answer is what gets refused, so the
  // config and its hotwords never leave the client.
  auto connected = block_on(runtime, [&]() { return member_asr_connect(connect("{}")); });
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), "语音识别服务返回的连接地址不受信任，已拒绝连接");
  EXPECT_TRUE(foreign.socket_targets().empty());
}

TEST_F(MemberService, AConfigOneByteOverTheLimitDropsTheHotwordsOnly) {
  const MemberCorrectionSettings correction{.dictionary = "词典"};
  // Measured with an empty hotwords string and not without one, so the key and its quotes are
  // already counted.
  const std::size_t bare = member_config_message(std::string(), "zh", correction).size();
  // The letter h needs no escaping, so each one adds exactly one byte. If the bare message were
  // 150 bytes, the limit minus 149 letters would bring it to one byte over the limit.
  const std::string hotwords(kMemberConfigLimit + 1 - bare, 'h');
  ASSERT_EQ(member_config_message(hotwords, "zh", correction).size(), kMemberConfigLimit + 1);
  auto connected = block_on(runtime, [&]() { return member_asr_connect(connect(hotwords, correction)); });
  ASSERT_TRUE(connected) << connected.error();
  // The connection still succeeds, and the correction arrives whole: only the hotwords are given
  // up to get below the limit.
  EXPECT_EQ(server.sockets().at(0).config, member_config_message(std::nullopt, "zh", correction));
}

TEST_F(MemberService, AConfigTooLargeWithoutHotwordsFails) {
  // Uses an empty skills text so that its key is part of the measured size; the real text then
  // brings the message to one byte over the limit.
  const std::size_t bare = member_config_message(std::nullopt, "zh", MemberCorrectionSettings{.skills = ""}).size();
  const MemberCorrectionSettings correction{.skills = std::string(kMemberConfigLimit + 1 - bare, 's')};
  auto connected = block_on(runtime, [&]() { return member_asr_connect(connect(std::nullopt, correction)); });
  // There are no hotwords left to drop and the correction is not cut, so connecting fails with a
  // message for the user.
  EXPECT_EQ(connected.error(), "会员语音纠错配置过大，请减少词典、记忆或技能内容");
}

// Answers with five messages, of which two count: an interim carrying both correction texts, and a
// final one carrying only the corrected text. Between them stand a "final" without any text, a
// line that is not JSON and an unknown type.
struct MemberResults : MemberService {
  MemberResults() : MemberService(options()) {}
  // Static, because it is called to build the base class before this object exists.
  static test::FakeMemberSpeechOptions options() {
    return {.trace_id = std::nullopt,
            .results = {R"({"type":"final","isFinal":false,"text":"abc","originalText":"x","correctedText":"y"})",
                        R"({"type":"final"})", "not json", R"({"type":"progress"})",
                        R"({"type":"final","isFinal":true,"text":"abc","correctedText":"y"})"}};
  }
};

TEST_F(MemberResults, InterimsLeaveExtrasAloneAndAFinalWithoutBothTextsClearsTheCorrection) {
  Streamed streamed = stream_once(runtime, connect());
  // The three messages in between neither produce an outcome nor end the stream.
  ASSERT_EQ(streamed.outcomes.size(), 2u);
  EXPECT_EQ(std::get<AsrInterim>(streamed.outcomes[0]).text, "abc");
  EXPECT_EQ(std::get<AsrFinal>(streamed.outcomes[1]).text, "abc");
  // The interim had both texts and the final only one, so no correction may be reported, not even
  // the interim's.
  EXPECT_FALSE(streamed.correction);
  EXPECT_FALSE(streamed.model_ms);
  EXPECT_FALSE(streamed.session_id) << "the token answer had no traceId";
}

struct MemberEndings : MemberService {
  MemberEndings() : MemberService({.results = {R"({"type":"error"})"}}) {}
};

TEST_F(MemberEndings, AnErrorWithoutMessageIsAServiceFailureWithAnEmptyText) {
  Streamed streamed = stream_once(runtime, connect());
  ASSERT_EQ(streamed.outcomes.size(), 1u);
  // An error sent by the service over an open socket is an AsrServiceFailure, which keeps it apart
  // from the AsrError that stream_once records when opening fails.
  EXPECT_EQ(std::get<AsrServiceFailure>(streamed.outcomes[0]).message, "");
}

// Runs the batch transcription on a recording of the given length. The byte values do not matter,
// as the server's results are set by the fixture.
Result<MemberBatchResult> transcribe(core::runtime::Runtime& runtime, MemberConnect connect, std::size_t bytes) {
  return block_on(runtime, [&]() { return transcribe_batch_member(std::move(connect), std::string(bytes, '\1')); });
}

TEST_F(MemberService, BatchSendsFramesOf61440BytesThenTheEndSignal) {
  auto result = transcribe(runtime, connect(), 100'000);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "你好，Orvane。");
  EXPECT_EQ(result->model_ms, 120u);
  ASSERT_TRUE(result->correction);
  EXPECT_EQ(result->correction->original, "你好 orvane");
  EXPECT_EQ(result->session_id, "trace-1");
  // 100,000 bytes are split into one full frame of 61,440 and a rest of 38,560, and the rest is
  // not padded. The end signal must come after the last audio frame.
  EXPECT_EQ(server.sockets().at(0).events, (std::vector<std::string>{"config", "audio:61440", "audio:38560", "end"}));
}

struct MemberBuffering : MemberService {
  MemberBuffering()
      : MemberService({.readiness = "buffering_ready",
                       .results = {R"({"type":"final","isFinal":false,"text":"前","timings":{"modelMs":7}})",
                                   R"({"type":"final","text":""})",
                                   R"({"type":"final","isFinal":true,"text":"后","timings":{"modelMs":9},"originalText":"a","correctedText":"b"})"}}) {}
};

TEST_F(MemberBuffering, BatchPrimesWithTheFirstFrameWaitsForReadyAndJoinsFinalTexts) {
  auto result = transcribe(runtime, connect(), 100'000);
  ASSERT_TRUE(result) << result.error();
  // The texts are joined in order of arrival and the empty one in the middle adds nothing. The
  // streaming path differs: there each message is its own outcome.
  EXPECT_EQ(result->text, "前后");
  // The messages report 7 and then 9; the later value does not overwrite the first.
  EXPECT_EQ(result->model_ms, 7u) << "the first counted message's model time stays";
  ASSERT_TRUE(result->correction);
  EXPECT_EQ(result->correction->corrected, "b");
  // The first frame goes out on "buffering_ready" alone, and the second waits until the server has
  // sent "ready", hence the place of "ready-sent" between them.
  EXPECT_EQ(server.sockets().at(0).events,
            (std::vector<std::string>{"config", "audio:61440", "ready-sent", "audio:38560", "end"}));
}

TEST_F(MemberBuffering, AnEmptyRecordingSendsNoAudioAndDoesNotWaitForReady) {
  auto result = transcribe(runtime, connect(), 0);
  ASSERT_TRUE(result) << result.error();
  // With no audio there is no first frame to prime with, so waiting for "ready" could hold up the
  // end signal for nothing.
  EXPECT_EQ(server.sockets().at(0).events, (std::vector<std::string>{"config", "end"}));
}

struct MemberBatchEndings : MemberService {
  MemberBatchEndings()
      : MemberService({.results = {R"({"type":"final","isFinal":false,"text":"a"})",
                                   R"({"type":"result","isFinal":true,"text":"replaced"})"}}) {}
};

TEST_F(MemberBatchEndings, AFinalResultMessageReplacesTheAccumulatedText) {
  // The earlier "a" is dropped: a final message of type "result" holds the whole text, so joining
  // them to "areplaced" would be wrong.
  EXPECT_EQ(transcribe(runtime, connect(), 10)->text, "replaced");
}

// Virtual time: the test moves the clock once the end signal has gone out.
struct MemberBatchTiming : ::testing::Test {
  // An empty result list means the server takes the audio and the end signal but never answers.
  test::FakeMemberSpeechServer server{{.results = {}}};
  account::ScopedAccountServiceOverride account{{server.account_base_url(), ""}};
  core::runtime::Runtime runtime{{.worker_threads = 2, .virtual_time = true}};
};

TEST_F(MemberBatchTiming, AResultThatNeverArrivesFailsSixtySecondsAfterTheEndSignal) {
  MemberConnect inputs{.login_token = "login-1"};
  inputs.network.ca_file = server.ca_file().string();
  // Spawned and not run with block_on, because this thread has to stay free to move the clock.
  auto transcribing = runtime.spawn(transcribe_batch_member(std::move(inputs), std::string(10, '\1')));
  auto ended = [&] {
    const auto sockets = server.sockets();
    // Checks that a socket and an event exist before looking at the last one, since polling starts
    // before the client has connected.
    return !sockets.empty() && !sockets[0].events.empty() && sockets[0].events.back() == "end";
  };
  // Network traffic runs in real time even though the clock is virtual, so this really sleeps, for
  // about 10 s at the least before giving up. The clock stands still meanwhile, so no timeout can
  // fire early.
  for (int i = 0; i < 10000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ended());
  const auto start = runtime.clock().now_monotonic();
  // Moves the clock in steps of 500 ms and stops at 70 s of virtual time, or 140 steps, if the
  // timeout does not come.
  while (!transcribing.is_finished() && runtime.clock().now_monotonic() - start < std::chrono::seconds(70)) {
    runtime.advance(std::chrono::milliseconds(500));
    // Gives the worker threads some 20 ms of real time after each step to handle a timer that has
    // just fired; otherwise the clock would run on and the measured time would come out too long.
    for (int i = 0; i < 20 && !transcribing.is_finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Counted from when the end signal was seen, so the wait may not be cut short; the time spent
  // connecting is not part of it.
  EXPECT_GE(runtime.clock().now_monotonic() - start, std::chrono::seconds(60));
  auto result = std::move(transcribing).join();
  // The outer result tells whether the task itself ran to its end; the inner one is the
  // transcription's own result, which must be the timeout error.
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), "等待识别结果超时");
}

}  // namespace
}  // namespace orvane::asr::cloud
