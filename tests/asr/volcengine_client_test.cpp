// A Volcengine session against the scripted fake service: the frames it
// sends, the results it reads, its connect failures and retry, and the
// socket task beneath it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "asr/cloud/volcengine/volcengine_batch.h"
#include "asr/cloud/volcengine/volcengine_client.h"
#include "asr/cloud/volcengine/volcengine_hints.h"
#include "asr_test_support.h"
#include "core/clock.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "net/http_client_set.h"
#include "support/fake_volcengine_server.h"
#include "support/proxy_servers.h"
#include "support/runtime_options.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;
using namespace std::chrono_literals;

using orvane::test::two_workers;

VolcengineConnect connect_to(const test::FakeVolcengineServer& server, std::string model = "bigmodel_nostream",
                             std::optional<std::string> hotwords = std::nullopt) {
  const VolcengineCredentials auth = VolcengineApiKey{"test-key"};
  // `streaming` follows from the model, so a test picks the connect behaviour through the model
  // name alone. The endpoint is built from the same credentials that the session sends.
  return {.hotwords = std::move(hotwords),
          .auth = auth,
          .endpoint = volcengine_asr_ws_url(auth, model, server.endpoint()),
          .streaming = model != "bigmodel_nostream"};
}

// Three 200 ms chunks, an empty one (skipped), the last packet, then reads up to the final text.
asio::awaitable<AsrOutcome> dictate_three_chunks(VolcengineConnect connect) {
  // The connect parameters are moved along, and a failed connect is turned into an AsrError so
  // that callers have one outcome type to inspect.
  auto client = co_await volcengine_asr_connect(std::move(connect));
  if (!client) co_return AsrError{client.error()};
  // At 16 kHz, 200 ms is 3200 samples, or 6400 bytes in a frame.
  std::vector<std::int16_t> chunk(3200, 7);
  // Results of the sends are dropped because the outcome is judged by what the service answers.
  for (int i = 0; i < 3; ++i) (void)co_await (*client)->send_audio(chunk);
  const std::span<const std::int16_t> no_samples;
  (void)co_await (*client)->send_audio(no_samples);
  (void)co_await (*client)->finish_audio();
  // Interim texts are read past until something else arrives, be it the final text or an error, so
  // a failed session also ends the loop.
  AsrOutcome result = co_await (*client)->receive_final_text();
  while (std::holds_alternative<AsrInterim>(result)) result = co_await (*client)->receive_final_text();
  (void)co_await (*client)->close();
  co_return result;
}

TEST(VolcengineClient, SendsConfigThenNumberedAudioThenTheNegatedLastPacketAndReadsTheFinalText) {
  test::FakeVolcengineServer server({.final_text = "今天天气很好"});
  core::runtime::Runtime runtime(two_workers());
  auto outcome = block_on(runtime, [&] {
    return dictate_three_chunks(connect_to(server, "bigmodel_nostream", R"({"hotwords":[{"word":"Orvane"}]})"));
  });
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcome));
  EXPECT_EQ(std::get<AsrFinal>(outcome).text, "今天天气很好");

  // A single target also shows that the session was set up with one connection.
  ASSERT_EQ(server.targets(), std::vector<std::string>{"/api/v3/sauc/bigmodel_nostream"});
  const test::HttpHeaders handshake = server.handshakes().at(0);
  EXPECT_EQ(test::header_value(handshake, "X-Api-Key"), "test-key");
  EXPECT_EQ(test::header_value(handshake, "X-Api-Resource-Id"), "volc.seedasr.sauc.duration");
  // 36 characters is the length of a UUID in its text form with hyphens.
  EXPECT_EQ(test::header_value(handshake, "X-Api-Request-Id").size(), 36u);

  const auto frames = server.frames();
  // One configuration frame, three audio frames and the last packet. The empty chunk must not show
  // up as a sixth.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].message_type, 1);
  EXPECT_EQ(frames[0].sequence, 1);
  const auto config = nlohmann::json::parse(frames[0].payload);
  EXPECT_EQ(config["request"]["enable_nonstream"], true);
  EXPECT_EQ(config["request"]["corpus"]["context"], R"({"hotwords":[{"word":"Orvane"}]})");
  // The raw text is compared because parsing would hide the order of the keys.
  EXPECT_EQ(frames[0].payload.substr(0, 40), R"({"user":{"uid":"orvane"},"audio":{"forma)");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(frames[i].message_type, 2);
    EXPECT_EQ(frames[i].flags, 1);
    // The configuration took number 1, so the audio frames run from 2 to 4.
    EXPECT_EQ(frames[i].sequence, i + 1);
    EXPECT_EQ(frames[i].payload.size(), 6400u);
  }
  EXPECT_EQ(frames[4].flags, 3);
  // The last packet takes the next number, 5, and negates it to mark the end. If the empty chunk
  // had used up a number, this would be -6.
  EXPECT_EQ(frames[4].sequence, -5);
  EXPECT_EQ(frames[4].payload, "");
}

TEST(VolcengineClient, ASessionRunsThroughAConnectAndASocks5Proxy) {
  struct Route {
    test::TestProxyOptions::Protocol protocol;
    std::string scheme;
  };
  for (const Route& route : {Route{test::TestProxyOptions::Protocol::http_connect, "http"},
                             Route{test::TestProxyOptions::Protocol::socks5, "socks5"}}) {
    // Server and proxy are new for each route, so the recorded targets and frames belong to one
    // protocol.
    test::FakeVolcengineServer server({.final_text = "经由代理"});
    test::TestProxy proxy({.protocol = route.protocol});
    core::ManualClock clock;
    // The connect parameters hold a pointer to this set, so it is declared before the runtime and
    // outlives the tasks running there.
    net::HttpClientSets clients(clock);
    ASSERT_TRUE(clients.apply_proxy_settings(
        config::NetworkSettings{"manual", route.scheme + "://127.0.0.1:" + std::to_string(proxy.port())}));
    VolcengineConnect connect = connect_to(server);
    connect.network = {.clients = &clients, .bypass_proxy_for_loopback = false};
    core::runtime::Runtime runtime(two_workers());
    auto outcome = block_on(runtime, [&] { return dictate_three_chunks(std::move(connect)); });
    ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcome)) << route.scheme;
    EXPECT_EQ(std::get<AsrFinal>(outcome).text, "经由代理");
    // The proxy must have been asked for the service's own address exactly once, which proves that
    // the session did not connect directly.
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())}) << route.scheme;
    const auto frames = server.frames();
    ASSERT_EQ(frames.size(), 5u) << route.scheme;
    EXPECT_EQ(frames.front().sequence, 1);
    EXPECT_EQ(frames.back().sequence, -5);
  }
}

TEST(VolcengineClient, StreamingEndpointDoesNotWaitForTheAcknowledgementAndSendsNoCorpus) {
  test::FakeVolcengineServer server({.answers_last_packet = false});
  core::runtime::Runtime runtime(two_workers());
  auto connected = block_on(runtime, [&]() -> asio::awaitable<bool> {
    // The "bigmodel" name makes connect_to set `streaming`, and the address then ends in
    // bigmodel_async, as checked below.
    auto client = co_await volcengine_asr_connect(connect_to(server, "bigmodel"));
    // Returned before the configuration was even written: the socket task writes it.
    while (client && server.frames().empty()) co_await core::runtime::sleep(10ms);
    co_return client.has_value();
  });
  EXPECT_TRUE(connected);
  EXPECT_EQ(server.targets().at(0), "/api/v3/sauc/bigmodel_async");
  const auto config = nlohmann::json::parse(server.frames().at(0).payload);
  EXPECT_EQ(config["request"]["enable_nonstream"], false);
  // connect_to got no hotwords here, and the field must be left out altogether rather than sent
  // empty.
  EXPECT_FALSE(config["request"].contains("corpus"));
}

Result<std::unique_ptr<VolcengineAsrClient>> connect_once(const test::FakeVolcengineServer& server) {
  // The runtime ends with this call, so the result serves to inspect a connect failure and not to
  // carry on a session.
  core::runtime::Runtime runtime(two_workers());
  return block_on(runtime, [&]() { return volcengine_asr_connect(connect_to(server)); });
}

TEST(VolcengineClient, ConnectFailuresGiveTheUserMessageAtOnce) {
  // Two refusals are scripted although one is expected: a wrongly repeated attempt would be
  // refused too and show up in the handshake count.
  test::FakeVolcengineServer refused({.refused_handshakes = 2,
                                      .refusal_status = 401,
                                      .refusal_headers = {{"X-Api-Status-Code", "45000010"},
                                                          {"X-Api-Message", "invalid api key"},
                                                          {"X-Tt-Logid", "abc"}},
                                      .refusal_body = "denied"});
  auto refusal = connect_once(refused);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(refused.handshakes().size(), 1u) << "a 401 is not tried again";
  EXPECT_EQ(refusal.error(), "火山鉴权失败，请检查密钥配置");

  // The service's error frame refuses the configuration: reported at once, not as "配置确认超时" 5 s later.
  test::FakeVolcengineServer config_refused({.config_error = std::pair{45000001, "bad request"}});
  const auto started = std::chrono::steady_clock::now();
  auto refused_config = connect_once(config_refused);
  ASSERT_FALSE(refused_config);
  EXPECT_EQ(refused_config.error(), "请求参数无效，请检查火山模型和音频配置");
  // Measured on the real clock, with the bound set below the 5 s confirmation limit so that
  // waiting it out would fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

// Virtual time on worker threads: the test moves the clock in small steps
// while the connect and the fake service run on their own.
class VolcengineConnectTiming : public ::testing::Test {
 protected:
  // Must stay above start_, whose initialiser reads this runtime's clock; members are initialised
  // in the order they are declared.
  core::runtime::Runtime runtime_{{.worker_threads = 2, .virtual_time = true}};

  std::chrono::nanoseconds elapsed() const { return runtime_.clock().now_monotonic() - start_; }
  template <class Done>
  void step_until(Done done, std::chrono::seconds bound) {
    // The bound counts virtual time from this call, not from the start of the test.
    const auto until = elapsed() + bound;
    while (!done() && elapsed() < until) {
      // Each step moves the clock by 50 ms and then gives the workers up to 20 short real pauses
      // to react. Larger steps or no pauses would let the clock run far past a time-out before the
      // woken task had set its next timer.
      runtime_.advance(50ms);
      for (int i = 0; i < 20 && !done(); ++i) std::this_thread::sleep_for(1ms);  // what the step woke
    }
  }
  static void wait_until(const std::function<bool()>& done) {
    // Waits in real time and leaves the virtual clock alone, for work that depends on sockets. It
    // gives up quietly after 5000 pauses, so the assertions that follow have to notice a condition
    // that was not met.
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  }

  std::chrono::steady_clock::time_point start_ = runtime_.clock().now_monotonic();
};

TEST_F(VolcengineConnectTiming, AnAttemptThatTimesOutIsTriedOnceMoreAfterThePause) {
  test::FakeVolcengineServer server({.silent_handshakes = 1});
  auto connecting = runtime_.spawn(volcengine_asr_connect(connect_to(server)));
  // The first handshake has to arrive before the clock moves; otherwise virtual time could pass
  // before the service had seen the attempt.
  wait_until([&] { return server.handshakes().size() == 1; });
  step_until([&] { return server.handshakes().size() == 2; }, 30s);
  // The second handshake cannot come before 20.35 s: the 20 s limit of the first attempt plus the
  // 350 ms pause.
  EXPECT_GE(elapsed(), 20s + 350ms) << "the first attempt's 20 s, then the pause";
  EXPECT_LT(elapsed(), 30s) << "within the budget";
  auto connected = std::move(connecting).join();
  // Two layers are checked: that the task itself ran to its end, and then the connect result
  // inside it.
  ASSERT_TRUE(connected);
  EXPECT_TRUE(connected->has_value()) << connected->error();
  const auto handshakes = server.handshakes();
  EXPECT_NE(test::header_value(handshakes[0], "X-Api-Request-Id"), test::header_value(handshakes[1], "X-Api-Request-Id"))
      << "each attempt has its own ids";
}

TEST_F(VolcengineConnectTiming, TwoTimedOutAttemptsEndWithinTheThirtySecondBudget) {
  test::FakeVolcengineServer server({.silent_handshakes = 2});
  auto connecting = runtime_.spawn(volcengine_asr_connect(connect_to(server)));
  wait_until([&] { return server.handshakes().size() == 1; });
  // The 40 s bound leaves room to see an overrun: a second attempt with a full 20 s would end at
  // about 40.35 s and fail the checks below.
  step_until([&] { return connecting.is_finished(); }, 40s);
  EXPECT_EQ(server.handshakes().size(), 2u);
  EXPECT_GE(elapsed(), 30s);
  // After 20 s and the 350 ms pause, 9.65 s of the budget are left for the second attempt.
  EXPECT_LT(elapsed(), 31s) << "the second attempt ran only for what remained of the 30 s";
  auto connected = std::move(connecting).join();
  ASSERT_TRUE(connected);
  ASSERT_FALSE(connected->has_value());
  EXPECT_EQ(connected->error(), "连接超时，请检查网络");
}

// The recording sent with the service's settings for `server`.
asio::awaitable<Result<CloudTranscript>> transcribe_for(const test::FakeVolcengineServer& server,
                                                        std::span<const std::int16_t> samples_48k,
                                                        std::vector<std::string> terms = {}) {
  // `samples` is a view of the caller's recording, which must stay alive until the transcription
  // has finished.
  BatchTranscription request{.provider_id = "volcengine", .samples = samples_48k, .sample_rate = 48000};
  config::VolcengineAsrConfig settings;
  settings.api_key = "test-key";
  settings.model = "bigmodel_nostream";
  settings.endpoint = server.endpoint();
  for (std::string& term : terms) request.dictionary.push_back({.id = term, .term = term, .replacement = std::nullopt, .note = std::nullopt});
  // This is a plain function and not a coroutine: it returns before the awaitable runs, so its
  // locals are moved on instead of being referred to.
  return transcribe_batch_volcengine(std::move(settings), std::move(request));
}

TEST(VolcengineBatch, SendsTheResampledRecordingInHalfSecondChunksThenTheLastPacketAndReturnsTheText) {
  struct Case {
    std::size_t samples_48k;
    std::vector<std::size_t> audio_bytes;  // of each audio frame, at 16 kHz
  };
  // 24003 samples at 48 kHz become 8001 at 16 kHz, or 16002 bytes: one half-second chunk of 16000
  // and a remainder of 2. An empty recording has no audio frames but still runs a full session and
  // returns the service's text.
  for (const Case& c : {Case{24003, {16000, 2}}, Case{0, {}}}) {
    test::FakeVolcengineServer server({.final_text = "整段识别"});
    const std::vector<std::int16_t> recording(c.samples_48k, 1000);
    core::runtime::Runtime runtime(two_workers());
    auto text = block_on(runtime, [&] { return transcribe_for(server, recording, {"Orvane"}); });
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->text, "整段识别");

    const auto frames = server.frames();
    // The two extra frames are the configuration and the last packet.
    ASSERT_EQ(frames.size(), c.audio_bytes.size() + 2) << c.samples_48k;
    EXPECT_EQ(frames[0].sequence, 1);
    EXPECT_EQ(nlohmann::json::parse(frames[0].payload)["request"]["corpus"]["context"], R"({"hotwords":[{"word":"Orvane"}]})")
        << "the dictionary's hotwords";
    for (std::size_t i = 0; i < c.audio_bytes.size(); ++i) {
      EXPECT_EQ(frames[i + 1].sequence, static_cast<std::int32_t>(i + 2));
      EXPECT_EQ(frames[i + 1].payload.size(), c.audio_bytes[i]);
    }
    EXPECT_EQ(frames.back().flags, 3);
    // The last number equals the frame count, negated: -4 for the two-chunk recording and -2 for
    // the empty one.
    EXPECT_EQ(frames.back().sequence, -static_cast<std::int32_t>(frames.size()));
  }
}

TEST(VolcengineBatch, ARefusedConnectionGivesTheClientsMessageUnchanged) {
  test::FakeVolcengineServer server({.refused_handshakes = 1, .refusal_status = 401});
  const std::vector<std::int16_t> recording(4800, 1);
  core::runtime::Runtime runtime(two_workers());
  auto text = block_on(runtime, [&] { return transcribe_for(server, recording); });
  // A connect failure comes through without the "火山引擎转写失败: " prefix that a failed read gets in the
  // last test.
  EXPECT_EQ(text, fail("火山鉴权失败，请检查密钥配置"));
}

TEST_F(VolcengineConnectTiming, ABatchWhoseServiceFallsSilentFailsWithTheReadTimeOut) {
  test::FakeVolcengineServer server({.answers_last_packet = false});
  // One second of audio, so the sending is short and nearly all the virtual time passes in waiting
  // for an answer.
  const std::vector<std::int16_t> recording(48000, 1000);
  auto transcribing = runtime_.spawn(transcribe_for(server, recording));
  step_until([&] { return transcribing.is_finished(); }, 40s);
  EXPECT_GE(elapsed(), 10s) << "no sooner than the read limit";
  const auto frames = server.frames();
  ASSERT_FALSE(frames.empty());
  // A negative number marks the last packet, so the time-out came while waiting for the result and
  // not in the middle of sending.
  EXPECT_LT(frames.back().sequence, 0) << "the last packet went out";
  auto text = std::move(transcribing).join();
  // The task must have ended normally; the failure is in the result it returned.
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, fail("火山引擎转写失败: WebSocket read timeout (10s)"));
}

}  // namespace
}  // namespace orvane::asr::cloud
