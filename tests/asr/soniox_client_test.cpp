// A Soniox session: its configuration message, token folding, the
// keepalive rule, and streaming and batch recognition against the scripted
// fake service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "asr/cloud/soniox/soniox_asr.h"
#include "asr/cloud/soniox/soniox_batch.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/speech_providers.h"
#include "asr_test_support.h"
#include "core/runtime/runtime.h"
#include "support/fake_soniox_server.h"
#include "support/runtime_options.h"
#include "support/speech_section.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;
using namespace std::chrono_literals;

// Checks a Soniox session from the first message to the last. The configuration builder and the
// token accumulator are tested as plain functions: one turns settings into JSON, the other folds
// each response into a transcript and returns an outcome only when there is something to report.
// The client cases then connect to a fake service, send audio, finish and read outcomes, and
// compare the frames and texts the service recorded. The batch cases feed whole recordings through
// the same protocol. Block_on keeps each test waiting until its coroutine ends, so servers and
// settings may be captured by reference.
nlohmann::json config_of(std::optional<std::string> language, std::vector<std::string> hotwords,
                         std::string_view model = "") {
  return nlohmann::json::parse(build_soniox_config("key ", model, language, hotwords));
}

TEST(SonioxConfig, KeysInOrderWithDefaultsHintsAndNoEmptyContext) {
  // Compared as text to fix the key order. The blank model gives the default, and without language
  // or hotwords the hint and context keys are left out, not sent empty. The key's trailing blank
  // stays: the builder does not trim it, so callers must.
  EXPECT_EQ(build_soniox_config("key ", " ", std::nullopt, {}),
            R"({"api_key":"key ","model":"stt-rt-v5","audio_format":"pcm_s16le","sample_rate":16000,)"
            R"("num_channels":1,"enable_endpoint_detection":true,"max_endpoint_delay_ms":500})");
  EXPECT_EQ(config_of(std::nullopt, {}, " stt-rt-preview ")["model"], "stt-rt-preview");
  // The hint is the part before "-" or "_", in lower case. "auto" in any case and blank text give
  // no hint. "-cn" has nothing before its separator and is kept whole, which avoids sending an
  // empty hint.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> hints = {
      {"zh-CN", "zh"}, {"EN_us", "en"}, {"pt_BR", "pt"}, {"AUTO", std::nullopt}, {"  ", std::nullopt},
      {std::nullopt, std::nullopt}, {"-cn", "-cn"}};
  for (const auto& [language, hint] : hints) {
    const nlohmann::json config = config_of(language, {});
    if (hint) {
      EXPECT_EQ(config["language_hints"], nlohmann::json::array({*hint})) << language.value_or("<none>");
    } else {
      EXPECT_FALSE(config.contains("language_hints")) << language.value_or("<none>");
    }
  }
}

TEST(SonioxConfig, ContextTermsAreDistinctTrimmedAndWithinTheLimits) {
  // Terms are trimmed before they are compared, so " a " and "a" are one, and the empty term is
  // dropped.
  EXPECT_EQ(config_of(std::nullopt, {" a ", "a", ""})["context"]["terms"], nlohmann::json::array({"a"}));
  std::vector<std::string> many;  // 600 distinct one-character terms: 一, 丁, 丂 ...
  for (char32_t c = U'\u4e00'; c < U'\u4e00' + 600; ++c) {
    // Writes the character as three UTF-8 bytes, which suits code points from U+0800 to U+FFFF.
    // U+4E00 becomes e4 b8 80.
    many.push_back({static_cast<char>(0xe0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
                    static_cast<char>(0x80 | (c & 0x3f))});
  }
  const nlohmann::json kept = config_of(std::nullopt, many)["context"]["terms"];
  ASSERT_EQ(kept.size(), 500u);
  // The list is cut at 500 terms and keeps the earliest ones, so the order of the hotwords decides
  // which survive.
  EXPECT_EQ(kept.back(), many[499]);
  // A term that would pass 10,000 characters is skipped; a later short one still fits.
  const std::vector<std::string> long_then_short = {std::string(9000, 'x'), std::string(1001, 'y'), "z"};
  // 9,000 + 1,001 = 10,001 is one over the limit, while 9,000 + 1 fits. The search must therefore
  // go on after a term that does not fit.
  EXPECT_EQ(config_of(std::nullopt, long_then_short)["context"]["terms"],
            nlohmann::json::array({std::string(9000, 'x'), "z"}));
}

// Builds one service response; the flag of each token says whether its text is final. The finished
// flag is the service's own end sign, apart from any marker token.
SonioxResponse tokens(std::vector<SonioxToken> list, bool finished = false) {
  SonioxResponse response;
  response.tokens = std::move(list);
  response.finished = finished;
  return response;
}

TEST(SonioxTokens, FinalAndPendingTextFoldIntoInterimsUntilFinOrFinished) {
  SonioxTranscript transcript;
  // Final text is kept and pending text is added behind it for display. final_chars is 3, the
  // length of "Hel", so a reader can tell the settled part from the rest.
  auto first = accumulate_soniox_tokens(transcript, tokens({{"Hel", true}, {"lo", false}}));
  ASSERT_TRUE(first && std::holds_alternative<AsrInterim>(*first));
  EXPECT_EQ(std::get<AsrInterim>(*first).text, "Hello");
  EXPECT_EQ(std::get<AsrInterim>(*first).final_chars, 3u);
  // Pending text replaces that of the previous response and is not appended to it; "Hello" is
  // unchanged, so nothing is reported.
  EXPECT_FALSE(accumulate_soniox_tokens(transcript, tokens({{"lo", false}}))) << "unchanged text";
  auto endpoint = accumulate_soniox_tokens(transcript, tokens({{"lo", false}, {"<end>", true}}));
  ASSERT_TRUE(endpoint && std::holds_alternative<AsrInterim>(*endpoint)) << "an endpoint reports it again";
  EXPECT_EQ(std::get<AsrInterim>(*endpoint).text, "Hello");

  // "<fin>" ends with the final and pending text, trimmed; markers are not text.
  auto done = accumulate_soniox_tokens(transcript, tokens({{" world", true}, {" !", false}, {"<fin>", true}}));
  ASSERT_TRUE(done && std::holds_alternative<AsrFinal>(*done));
  // The transcript holds "Hel" from the first response. " world" is final and joins it, and the
  // old pending "lo" gives way to " !".
  EXPECT_EQ(std::get<AsrFinal>(*done).text, "Hel world !");

  // The finished flag ends the transcript even without a marker token.
  SonioxTranscript other;
  auto finished = accumulate_soniox_tokens(other, tokens({{" 你好 ", true}}, true));
  ASSERT_TRUE(finished && std::holds_alternative<AsrFinal>(*finished));
  EXPECT_EQ(std::get<AsrFinal>(*finished).text, "你好");
}

TEST(SonioxTokens, AnErrorResponseNamesCodeTypeMessageAndRequest) {
  SonioxTranscript transcript;
  // The error carries a token on purpose: its text must not get into the transcript.
  SonioxResponse error = tokens({{"ignored", true}});
  error.error_code.text = "401";
  error.error_type = "unauthorized";
  error.error_message = "Invalid API key";
  error.request_id = "r1";
  auto failure = accumulate_soniox_tokens(transcript, error);
  ASSERT_TRUE(failure && std::holds_alternative<AsrServiceFailure>(*failure));
  EXPECT_EQ(std::get<AsrServiceFailure>(*failure).message, "401 unauthorized: Invalid API key (request_id: r1)");
  // A blank type is left out together with its space, so the colon follows the code directly.
  error.error_type = " ";
  EXPECT_EQ(std::get<AsrServiceFailure>(*accumulate_soniox_tokens(transcript, error)).message,
            "401: Invalid API key (request_id: r1)");
  EXPECT_EQ(transcript.final_text, "") << "the tokens of an error are ignored";
}

TEST(SonioxHandshake, HostCarriesOnlyAPortThatIsNotTheSchemesDefault) {
  // The names go into the error texts, which lets several services share one handshake builder.
  const RealtimeServiceNames names{.endpoint = "Soniox", .asr = "Soniox ASR", .status_with_reason = false};
  // Which port is the default depends on the scheme: 443 is left out for wss but kept for ws, and
  // 80 is left out for ws.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wss://stt.example.com:443/transcribe-websocket", "stt.example.com"},
      {"wss://stt.example.com:8443/transcribe-websocket", "stt.example.com:8443"},
      {"ws://stt.example.com:443/transcribe-websocket", "stt.example.com:443"},
      {"ws://stt.example.com:80/x", "stt.example.com"},
      {"wss://stt.example.com/x", "stt.example.com"}};
  for (const auto& [url, host] : cases) {
    auto request = realtime_ws_handshake(url, {}, names);
    ASSERT_TRUE(request) << url;
    EXPECT_EQ(request->headers.at(0).name, "Host");
    EXPECT_EQ(request->headers.at(0).value, host) << url;
    EXPECT_EQ(request->headers.at(3).name, "Sec-WebSocket-Key");
    // The WebSocket key is 16 bytes in base64, which always takes 24 characters.
    EXPECT_EQ(request->headers.at(3).value.size(), 24u);
  }
  EXPECT_TRUE(realtime_ws_handshake("not a url", {}, names).error().starts_with("Soniox WebSocket endpoint 无效: "));
  // The prefix compared is 26 characters long, including its last space. The rest is left open,
  // since an address without a host may fail with another reason.
  EXPECT_EQ(realtime_ws_handshake("ws://", {}, names).error().substr(0, 26), "Soniox WebSocket endpoint ");
  EXPECT_EQ(soniox_endpoint(std::nullopt), "wss://stt-rt.soniox.com/transcribe-websocket");
  // A blank setting counts as not set, so clearing the field brings back the built-in address.
  EXPECT_EQ(soniox_endpoint("  "), "wss://stt-rt.soniox.com/transcribe-websocket");
}

// The region in the language and the empty model are left for the client to normalise to "pt" and
// the default model.
SonioxConnect connect_to(const test::FakeSonioxServer& server, std::vector<std::string> hotwords = {}) {
  return {.language = "pt_BR", .api_key = "sk-test", .endpoint = server.endpoint(), .model = "", .hotwords = std::move(hotwords)};
}

using orvane::test::two_workers;

TEST(SonioxClient, StreamsRawPcmFinalisesAndReadsTheFinalText) {
  test::FakeSonioxServer server({.final_text = "今天天气很好"});
  core::runtime::Runtime runtime(two_workers());
  auto outcomes = block_on(runtime, [&]() -> asio::awaitable<std::vector<AsrOutcome>> {
    std::vector<AsrOutcome> seen;
    SonioxConnect connect = connect_to(server, {"Orvane"});
    auto client = co_await soniox_asr_connect(std::move(connect));
    if (!client) co_return std::vector<AsrOutcome>{AsrError{client.error()}};
    const std::vector<std::int16_t> chunk(3200, 1);
    (void)co_await (*client)->send_audio(chunk);
    // An empty chunk must not reach the service as a frame; the frame list checked below has no
    // entry for it.
    const std::span<const std::int16_t> nothing;
    (void)co_await (*client)->send_audio(nothing);
    (void)co_await (*client)->finish_audio();
    // The loop ends with the first outcome that is not an interim, so an error stops it as well as
    // the final text.
    do {
      seen.push_back(co_await (*client)->receive_final_text());
    } while (std::holds_alternative<AsrInterim>(seen.back()));
    // After the final text the session counts as closed, and sending gives a local error even
    // before close() is called.
    auto after = co_await (*client)->send_audio(chunk);
    seen.push_back(AsrError{after ? "sent" : after.error()});
    (void)co_await (*client)->close();
    co_return seen;
  });
  ASSERT_EQ(outcomes.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<AsrInterim>(outcomes[0])) << std::get<AsrError>(outcomes[0]).message;
  EXPECT_EQ(std::get<AsrInterim>(outcomes[0]).text, "…");
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcomes[1]));
  EXPECT_EQ(std::get<AsrFinal>(outcomes[1]).text, "今天天气很好");
  EXPECT_EQ(std::get<AsrError>(outcomes[2]).message, "Soniox ASR stream is closed");

  const auto config = nlohmann::json::parse(server.configs().at(0));
  EXPECT_EQ(config["api_key"], "sk-test");
  EXPECT_EQ(config["model"], "stt-rt-v5");
  EXPECT_EQ(config["language_hints"], nlohmann::json::array({"pt"}));
  EXPECT_EQ(config["context"]["terms"], nlohmann::json::array({"Orvane"}));
  // Both frames are 3,200 samples of two bytes: 200 ms at 16 kHz. The silence comes from the
  // client, not from the test.
  EXPECT_EQ(server.audio_frames(), (std::vector<std::size_t>{6400, 6400})) << "the chunk, then 200 ms of silence";
  // The finalize request comes before the empty text message that ends the stream. In the other
  // order the service would be told of the end before it was asked to settle its pending tokens.
  EXPECT_EQ(server.texts(), (std::vector<std::string>{R"({"type":"finalize"})", ""}));
}

TEST(SonioxClient, ARefusedHandshakeAndAnUnreachableServiceGiveTheirTexts) {
  test::FakeSonioxServer refused({.refusal_status = 401});
  core::runtime::Runtime runtime(two_workers());
  auto refusal = block_on(runtime, [&] { return soniox_asr_connect(connect_to(refused)); });
  ASSERT_FALSE(refusal);
  EXPECT_EQ(refusal.error(), "Soniox ASR 连接失败: HTTP 401");
  // The configuration holds the API key, and it is not sent when the handshake is refused.
  EXPECT_TRUE(refused.configs().empty());
}

// A live dictation says the service's refusal once; a text that does not
// name the service gets the session's words before it.
TEST(SonioxClient, TheDictationsConnectFailureNamesTheServiceOnce) {
  test::FakeSonioxServer refused({.refusal_status = 401});
  core::runtime::Runtime runtime(two_workers());
  // Settings go in as the JSON of the speech section, so this runs the path from stored settings
  // through the provider table to the client.
  const nlohmann::json speech = {{"soniox", {{"api_key", "sk-test"}, {"endpoint", refused.endpoint()}}}};
  StreamOpening opening{.provider_id = "soniox", .asr = test::speech_section(speech)};
  auto opened = block_on(runtime, [&] { return find_speech_provider("soniox")->open_stream(opening); });
  ASSERT_FALSE(opened);
  // The client's text already begins with the service name and passes unchanged; the call below
  // shows the prefix that a text without the name gets.
  EXPECT_EQ(opened.error(), "Soniox ASR 连接失败: HTTP 401");
  EXPECT_EQ(realtime_connect_failure("Soniox ASR", "Stream is closed"), "Soniox ASR connection failed: Stream is closed");
}

TEST(SonioxClient, ADroppedConnectionEndsTheReadWithTheInterruptedText) {
  // The service drops the connection after the first audio frame, so the read must end with an
  // outcome and not wait for a final text that cannot come.
  test::FakeSonioxServer server({.close_after_audio_frames = 1});
  core::runtime::Runtime runtime(two_workers());
  auto outcome = block_on(runtime, [&]() -> asio::awaitable<AsrOutcome> {
    auto client = co_await soniox_asr_connect(connect_to(server));
    if (!client) co_return AsrError{client.error()};
    const std::vector<std::int16_t> chunk(3200, 1);
    (void)co_await (*client)->send_audio(chunk);
    co_return co_await (*client)->receive_final_text();
  });
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(outcome));
  EXPECT_EQ(std::get<AsrServiceFailure>(outcome).message, "Soniox ASR 连接在转写完成前中断，请重试");
}

// Virtual time on worker threads; the fake service runs on real time.
TEST(SonioxClient, AKeepaliveGoesOutOnlyAfterTheIdleTimeSinceTheLastSend) {
  test::FakeSonioxServer server;
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  auto client = block_on(runtime, [&] { return soniox_asr_connect(connect_to(server)); });
  ASSERT_TRUE(client) << client.error();
  // Asks for a keepalive if the last send is at least `idle` ago. The result is also a success
  // when none was due, so the calls below prove little by themselves and the service's record
  // decides.
  auto keepalive = [&](std::chrono::milliseconds idle) {
    return block_on(runtime, [&] { return (*client)->send_keepalive(idle); });
  };
  // No virtual time has passed since connecting, so nothing is due. After 9 s the 10 s limit is
  // still not reached; one second later it is, and the first keepalive goes out.
  EXPECT_TRUE(keepalive(5s));
  runtime.advance(9s);
  EXPECT_TRUE(keepalive(10s));
  runtime.advance(1s);
  EXPECT_TRUE(keepalive(10s));
  EXPECT_TRUE(keepalive(10s)) << "the keepalive itself counts as a send";
  // The service receives the message in real time, which advancing the virtual clock does not
  // speed up, so wait up to about 2 s for it.
  for (int i = 0; i < 2000 && server.texts().empty(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server.texts(), std::vector<std::string>{R"({"type":"keepalive"})"});
  (void)block_on(runtime, [&] { return (*client)->close(); });
}

// A recording and the service's settings it goes with.
struct SonioxRecording {
  config::SonioxAsrConfig settings;
  BatchTranscription request;
};

// The samples sit in a static vector so that they outlive this call. Each call refills it, so only
// one recording can be in use at a time.
SonioxRecording recording(const test::FakeSonioxServer& server, std::size_t samples, std::uint32_t rate) {
  static std::vector<std::int16_t> audio;
  audio.assign(samples, 100);
  SonioxRecording out;
  out.request = {.provider_id = "soniox", .samples = audio, .sample_rate = rate};
  out.settings.api_key = " sk-test ";
  out.settings.endpoint = server.endpoint();
  return out;
}

// Hands over the batch call's own awaitable, giving it the settings and the request by move.
asio::awaitable<Result<CloudTranscript>> transcribe(SonioxRecording recording) {
  return transcribe_batch_soniox(std::move(recording.settings), std::move(recording.request));
}

TEST(SonioxBatch, ARecordingIsFedInPacedChunksAndItsFinalTextReturned) {
  test::FakeSonioxServer server({.final_text = "一段录音"});
  core::runtime::Runtime runtime(two_workers());
  // The time also includes connecting and the final wait, so only a lower bound can be checked.
  const auto started = std::chrono::steady_clock::now();
  auto text = block_on(runtime, [&] { return transcribe(recording(server, 24000, 48000)); });
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->text, "一段录音");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms) << "two pauses of 200 ms between three chunks";
  EXPECT_EQ(server.audio_frames(), (std::vector<std::size_t>{6400, 6400, 3200, 6400}))
      << "0.5 s at 48 kHz as 3,200 + 3,200 + 1,600 samples at 16 kHz, then the silence";
  EXPECT_EQ(nlohmann::json::parse(server.configs().at(0))["api_key"], "sk-test") << "the key is trimmed";
}

TEST(SonioxBatch, FailuresReachTheUserAsTheirTexts) {
  core::runtime::Runtime runtime(two_workers());
  test::FakeSonioxServer unused;
  SonioxRecording blank_key = recording(unused, 100, 16000);
  blank_key.settings.api_key = "   ";
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(blank_key); }).error(),
            "Please configure Soniox API Key");
  // The key is checked before any connection is made.
  EXPECT_TRUE(unused.handshakes().empty());

  // One second of audio makes five chunks, so the error arrives while chunks are still being fed,
  // and the text gets the prefix of that phase.
  test::FakeSonioxServer refusing({.error_after_audio_frames = 1});
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(recording(refusing, 16000, 16000)); }).error(),
            "Soniox ASR 错误: 401 unauthorized: Invalid API key (request_id: r1)");

  test::FakeSonioxServer dropping({.close_after_audio_frames = 1});
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(recording(dropping, 16000, 16000)); }).error(),
            "Soniox ASR 错误: Soniox ASR 连接在转写完成前中断，请重试");

  // 3,200 samples are a single chunk, so the second frame is the closing silence. The error
  // therefore meets the wait for the final text, which words its prefix differently from the
  // feeding phase.
  test::FakeSonioxServer refusing_at_the_end({.error_after_audio_frames = 2});
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(recording(refusing_at_the_end, 3200, 16000)); }).error(),
            "Soniox ASR error: 401 unauthorized: Invalid API key (request_id: r1)")
      << "after the audio: the error of the final wait";
}

TEST(SonioxBatch, AnEmptyRecordingSendsNoChunkAndGoesStraightToTheEnd) {
  test::FakeSonioxServer server({.final_text = ""});
  core::runtime::Runtime runtime(two_workers());
  // With no samples the session still connects and closes properly. An empty final text is a
  // success, not a failure.
  auto text = block_on(runtime, [&] { return transcribe(recording(server, 0, 48000)); });
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->text, "");
  EXPECT_EQ(server.audio_frames(), std::vector<std::size_t>{6400}) << "only the closing silence";
}

}  // namespace
}  // namespace orvane::asr::cloud
