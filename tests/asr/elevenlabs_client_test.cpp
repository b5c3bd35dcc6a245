// ElevenLabs: the realtime URL with its key terms, the one-chunk-late
// commit, the session's transcripts, and the multipart batch upload, against
// the scripted fake service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asr/cloud/elevenlabs/elevenlabs_asr.h"
#include "asr/cloud/elevenlabs/elevenlabs_batch.h"
#include "asr/cloud/realtime/realtime_messages.h"
#include "asr_test_support.h"
#include "core/runtime/runtime.h"
#include "support/fake_elevenlabs_server.h"
#include "support/runtime_options.h"
#include "support/ws_test_server.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;
using namespace std::chrono_literals;
using net::WebSocketMessage;

using orvane::test::two_workers;

TEST(ElevenLabsUrl, QueryCarriesModelFormatCommitLanguageAndKeyTerms) {
  // An empty endpoint and model fall back to the defaults, and the region is cut from "en-US" to
  // leave "en".
  EXPECT_EQ(elevenlabs_realtime_url("", "", "en-US", {"Hamburg"}),
            "wss://api.elevenlabs.io/v1/speech-to-text/realtime?model_id=scribe_v2_realtime&audio_format=pcm_16000"
            "&commit_strategy=manual&no_verbatim=true&language_code=en&keyterms=Hamburg");
  // Spaces around the endpoint and the model are trimmed, as is the slash at the end of the path.
  // "auto" sends no language_code.
  EXPECT_EQ(elevenlabs_realtime_url(" https://stt.example.com/realtime/ ", " scribe_x ", "auto", {}),
            "wss://stt.example.com/realtime?model_id=scribe_x&audio_format=pcm_16000&commit_strategy=manual"
            "&no_verbatim=true");
  // The endpoint already has a query, so the parameters are joined to it with & and not with a
  // second question mark. "chinese" is a name and not a language code, so it is left out. Key
  // terms are form-encoded: a space becomes + and & becomes %26, which keeps "a&b" one value.
  EXPECT_EQ(elevenlabs_realtime_url("ws://127.0.0.1:9/rt?region=eu", "", "chinese", {"New York", "a&b"}),
            "ws://127.0.0.1:9/rt?region=eu&model_id=scribe_v2_realtime&audio_format=pcm_16000&commit_strategy=manual"
            "&no_verbatim=true&keyterms=New+York&keyterms=a%26b");
}

TEST(ElevenLabsUrl, KeyTermsLeaveOutLongWordyBracketedAndRepeatedHotwords) {
  // Terms are trimmed before they are compared, so the later "Orvane" repeats " Orvane ". The
  // 21-letter term, the six-word term, the one with braces and the empty one also fall out. Five
  // words and 20 letters still pass.
  const std::vector<std::string> hotwords = {" Orvane ", std::string(21, 'x'), "one two three four five six", "a{b}",
                                             "Orvane",   "", "五个 字 的 热 词", std::string(20, 'y')};
  EXPECT_EQ(elevenlabs_keyterms(hotwords, false),
            (std::vector<std::string>{"Orvane", "五个 字 的 热 词", std::string(20, 'y')}));
  // With the flag true the length limit is wider: 21 letters pass and 51 do not.
  EXPECT_EQ(elevenlabs_keyterms({std::string(21, 'x'), std::string(51, 'z')}, true),
            std::vector<std::string>{std::string(21, 'x')});
  std::vector<std::string> many;
  // The terms are short and all different, so only the cap on their number can cut the 1200 down,
  // to 50 or 1000.
  for (int i = 0; i < 1200; ++i) many.push_back("term" + std::to_string(i));
  EXPECT_EQ(elevenlabs_keyterms(many, false).size(), 50u);
  EXPECT_EQ(elevenlabs_keyterms(many, true).size(), 1000u);
}

TEST(ElevenLabsBatchRules, AddressFormAndTimeLimit) {
  EXPECT_EQ(elevenlabs_batch_url(""), "https://api.elevenlabs.io/v1/speech-to-text");
  // The batch address is derived from a realtime one: wss becomes https, ws becomes http, and a
  // closing /realtime goes together with its slash.
  EXPECT_EQ(elevenlabs_batch_url("wss://stt.example.com/v1/speech-to-text/realtime/"),
            "https://stt.example.com/v1/speech-to-text");
  EXPECT_EQ(elevenlabs_batch_url("ws://127.0.0.1:8080/stt"), "http://127.0.0.1:8080/stt");

  // The whole list is compared, so the order of the fields counts too. "zh_CN" is cut to "zh", the
  // file format is trimmed, the second "alpha" is a repeat and "x<y" is refused for its bracket.
  const net::FormPairs form = elevenlabs_batch_form("scribe_v2", "zh_CN", {"alpha", "alpha", "x<y"}, " pcm_s16le_16 ");
  EXPECT_EQ(form, (net::FormPairs{{"model_id", "scribe_v2"},
                                  {"tag_audio_events", "false"},
                                  {"no_verbatim", "true"},
                                  {"timestamps_granularity", "none"},
                                  {"file_format", "pcm_s16le_16"},
                                  {"language_code", "zh"},
                                  {"keyterms", "alpha"}}));
  for (const std::optional<std::string>& language : {std::optional<std::string>("auto"), std::optional<std::string>("english"),
                                                     std::optional<std::string>()}) {
    for (const auto& [name, value] : elevenlabs_batch_form("m", language, {}, "")) EXPECT_NE(name, "language_code");
  }

  // Bytes without a WAV header count as 16-bit mono at 16 kHz: 320,000 / (16,000 * 2) = 10 s.
  EXPECT_DOUBLE_EQ(estimate_audio_duration_secs(std::string(320000, '\0')), 10.0);
  // A WAV header: 8 kHz mono 16-bit, 16,000 data bytes (odd padding after a LIST chunk).
  std::string wav = "RIFF....WAVE";
  // WAV numbers are little-endian, so the bytes are written low one first, whatever the byte order
  // of the machine.
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The values in order are format 1, one channel, 8,000 samples a second, 16,000 bytes a second,
  // 2 bytes a frame and 16 bits a sample.
  wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
  // The size says 3 but the chunk takes 4 bytes, since RIFF chunks are padded to an even length
  // and the pad byte is not counted. A reader that skips only 3 misses the data chunk.
  wav += "LIST" + u32(3) + "abc" + '\0';
  wav += "data" + u32(16000) + std::string(16000, '\0');
  // 16,000 data bytes at 16,000 bytes a second make 1 s. Read as headerless 16 kHz audio, the same
  // bytes would give about half of that.
  EXPECT_DOUBLE_EQ(estimate_audio_duration_secs(wav), 1.0);
}

// A stream whose first send fails; it records what it sends afterwards.
class FailingOnceStream final : public net::WsMessageStream {
 public:
  // The list is held by reference, so it must outlive the stream. The test declares it outside the
  // coroutine and can read it after the client is gone.
  explicit FailingOnceStream(std::vector<std::string>& sent) : sent_(sent) {}
  // Answers at once with no message, so a receive on this stream cannot wait.
  asio::awaitable<net::WsReceived> receive_message() override { co_return net::WsReceived{std::nullopt}; }
  bool ready_to_send() const override { return true; }
  asio::awaitable<std::expected<void, net::WsIoError>> send_message(WebSocketMessage message) override {
    // The counter goes up on every call, so only the first send fails. That message is not
    // recorded, which leaves in the list only what got through.
    if (failures_++ == 0) co_return std::unexpected(net::WsIoError{"broken pipe"});
    sent_.push_back(std::move(message.data));
    co_return std::expected<void, net::WsIoError>{};
  }
  asio::awaitable<std::expected<void, net::WsIoError>> flush() override { co_return std::expected<void, net::WsIoError>{}; }
  asio::awaitable<std::expected<void, net::WsIoError>> close() override { co_return std::expected<void, net::WsIoError>{}; }

 private:
  std::vector<std::string>& sent_;
  int failures_ = 0;
};

TEST(ElevenLabsClient, AFailedSendKeepsTheHeldChunkAndTheNewOneForTheRetry) {
  core::runtime::Runtime runtime(two_workers());
  std::vector<std::string> sent;
  auto results = block_on(runtime, [&]() -> asio::awaitable<std::vector<std::string>> {
    ElevenLabsAsrClient client(std::make_unique<RealtimeSocket>(std::make_unique<FailingOnceStream>(sent)));
    std::vector<std::string> seen;
    // Call 1 only holds its chunk. Call 2 tries to send chunk 1 and fails, so chunks 1 and 2 are
    // both kept. Call 3 sends the two together and holds chunk 3, and finish_audio sends that one
    // with the commit.
    for (std::int16_t value : {1, 2, 3}) {
      const std::vector<std::int16_t> chunk(4, value);
      auto accepted = co_await client.send_audio(chunk);
      seen.push_back(accepted ? "ok" : accepted.error());
    }
    auto finished = co_await client.finish_audio();
    seen.push_back(finished ? "ok" : finished.error());
    co_return seen;
  });
  EXPECT_EQ(results, (std::vector<std::string>{"ok", "ElevenLabs ASR 发送音频失败: broken pipe", "ok", "ok"}));
  // Four calls leave two messages: the first call had nothing to send yet, and the send in the
  // second one failed.
  ASSERT_EQ(sent.size(), 2u);
  const auto retried = nlohmann::json::parse(sent[0]);
  EXPECT_EQ(retried["audio_base_64"], pcm_base64(std::vector<std::int16_t>{1, 1, 1, 1, 2, 2, 2, 2}))
      << "the chunk that failed and the one given with the failure go together";
  EXPECT_EQ(retried["commit"], false);
  EXPECT_EQ(nlohmann::json::parse(sent[1])["audio_base_64"], pcm_base64(std::vector<std::int16_t>(4, 3)));
  EXPECT_EQ(nlohmann::json::parse(sent[1])["commit"], true);
}

// The empty model falls back to scribe_v2_realtime, and the hotword ends up as keyterms=Orvane in
// the address that the server sees.
ElevenLabsConnect connect_to(std::string endpoint) {
  return {.language = "zh", .api_key = "xi-test", .endpoint = std::move(endpoint), .model = "", .hotwords = {"Orvane"}};
}

TEST(ElevenLabsClient, EachChunkGoesOutOneCallLateAndTheLastOneCommits) {
  test::FakeElevenLabsServer server({.final_text = "今天天气很好"});
  core::runtime::Runtime runtime(two_workers());
  auto outcomes = block_on(runtime, [&]() -> asio::awaitable<std::vector<AsrOutcome>> {
    auto client = co_await elevenlabs_asr_connect(connect_to(server.endpoint()));
    if (!client) co_return std::vector<AsrOutcome>{AsrError{client.error()}};
    // 3,200 samples of 16 bits are the 6,400 bytes checked for each chunk below, 0.2 s at 16 kHz.
    const std::vector<std::int16_t> chunk(3200, 1);
    for (int i = 0; i < 3; ++i) (void)co_await (*client)->send_audio(chunk);
    const std::span<const std::int16_t> nothing;
    (void)co_await (*client)->send_audio(nothing);  // neither sent nor held
    (void)co_await (*client)->finish_audio();
    std::vector<AsrOutcome> seen;
    // Interim texts may come first, and their number is not fixed. The limit of 10 ends the loop
    // if outcomes keep coming without a final one.
    do {
      seen.push_back(co_await (*client)->receive_final_text());
    } while (!std::holds_alternative<AsrFinal>(seen.back()) && seen.size() < 10);
    // One more call after the final text, to show that the client can be asked again.
    seen.push_back(co_await (*client)->receive_final_text());
    (void)co_await (*client)->close();
    co_return seen;
  });
  // A failed connection returns a single outcome, and size() - 2 would then wrap around, so the
  // size is checked first.
  ASSERT_GE(outcomes.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcomes[outcomes.size() - 2]));
  EXPECT_EQ(std::get<AsrFinal>(outcomes[outcomes.size() - 2]).text, "今天天气很好");
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcomes.back())) << "the final text again, without reading";
  EXPECT_EQ(std::get<AsrFinal>(outcomes.back()).text, "今天天气很好");

  const auto chunks = server.chunks();
  ASSERT_EQ(chunks.size(), 3u);
  // The client cannot know that a chunk is the last until finish_audio is called, which is why it
  // holds one back: only the third may carry the commit.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chunks[i].audio_bytes, 6400u);
    EXPECT_EQ(chunks[i].sample_rate, 16000);
    EXPECT_EQ(chunks[i].commit, i == 2);
  }
  EXPECT_EQ(server.targets().at(0),
            "/v1/speech-to-text/realtime?model_id=scribe_v2_realtime&audio_format=pcm_16000&commit_strategy=manual"
            "&no_verbatim=true&language_code=zh&keyterms=Orvane");
  bool keyed = false;
  const auto handshakes = server.handshakes();
  // The results are or-ed together, so the key may stand anywhere among the headers.
  for (const auto& header : handshakes.at(0)) keyed |= header.name == "xi-api-key" && header.value == "xi-test";
  EXPECT_TRUE(keyed);
}

// Transcripts as the service sends them on its own: partial and committed
// segments before the commit are interim texts, the committed one after it is final.
TEST(ElevenLabsClient, CommittedSegmentsJoinIntoTheFinalText) {
  test::WsScript script;
  // The blank partial gives no outcome, so the first receive returns "你". The commit without text
  // turns that partial into a committed segment, and session_ended is passed over while the client
  // waits for its own commit to be answered.
  script.serve = [](test::WsPeer& peer) -> asio::awaitable<void> {
    co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"partial_transcript","text":"  "})"));
    co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"partial_transcript","text":"你"})"));
    co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"committed_transcript"})"));
    co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"session_ended"})"));
    while (auto message = co_await peer.receive()) {
      // Messages without the commit are skipped. The match is on the exact text, with no space
      // after the colon, so a change in how the client writes its JSON would leave the last
      // receive without its answer.
      if (message->data.find("\"commit\":true") == std::string::npos) continue;
      co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"committed_transcript","text":"好世界 "})"));
    }
  };
  test::WsTestServer server(std::move(script));
  core::runtime::Runtime runtime(two_workers());
  auto outcomes = block_on(runtime, [&]() -> asio::awaitable<std::vector<AsrOutcome>> {
    auto client = co_await elevenlabs_asr_connect(connect_to(server.url("/v1/speech-to-text/realtime")));
    if (!client) co_return std::vector<AsrOutcome>{AsrError{client.error()}};
    std::vector<AsrOutcome> seen;
    // Both receives come before any audio, so no commit has gone out and even the committed
    // segment counts as interim.
    seen.push_back(co_await (*client)->receive_final_text());
    seen.push_back(co_await (*client)->receive_final_text());
    // A single chunk is held by send_audio and leaves only with finish_audio, so the one message
    // that the peer gets already carries the commit.
    const std::vector<std::int16_t> chunk(320, 1);
    (void)co_await (*client)->send_audio(chunk);
    (void)co_await (*client)->finish_audio();
    seen.push_back(co_await (*client)->receive_final_text());
    co_return seen;
  });
  ASSERT_EQ(outcomes.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<AsrInterim>(outcomes[0]));
  EXPECT_EQ(std::get<AsrInterim>(outcomes[0]).text, "你");
  EXPECT_EQ(std::get<AsrInterim>(outcomes[0]).final_chars, 0u);
  ASSERT_TRUE(std::holds_alternative<AsrInterim>(outcomes[1])) << "a commit without text commits the partial";
  EXPECT_EQ(std::get<AsrInterim>(outcomes[1]).text, "你");
  // The count is in characters and not in bytes: "你" takes three bytes in UTF-8 but counts as 1.
  EXPECT_EQ(std::get<AsrInterim>(outcomes[1]).final_chars, 1u);
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcomes[2]));
  // The earlier segment "你" and the last one "好世界 " are joined, and the space at the end is cut.
  EXPECT_EQ(std::get<AsrFinal>(outcomes[2]).text, "你好世界");
}

// Audio is given twice because the first chunk is only held: the second call sends it, and the
// second chunk stays behind. The server thus gets exactly one chunk, which is what
// error_after_chunks and close_after_chunks set to 1 wait for.
AsrOutcome stream_one_chunk(core::runtime::Runtime& runtime, const std::string& endpoint) {
  return block_on(runtime, [&]() -> asio::awaitable<AsrOutcome> {
    auto client = co_await elevenlabs_asr_connect(connect_to(endpoint));
    if (!client) co_return AsrError{client.error()};
    const std::vector<std::int16_t> chunk(3200, 1);
    (void)co_await (*client)->send_audio(chunk);
    (void)co_await (*client)->send_audio(chunk);
    // Interim texts are read past, so the caller gets the first outcome that is something else.
    AsrOutcome outcome = co_await (*client)->receive_final_text();
    while (std::holds_alternative<AsrInterim>(outcome)) outcome = co_await (*client)->receive_final_text();
    co_return outcome;
  });
}

TEST(ElevenLabsClient, ServiceErrorsDroppedConnectionsAndRefusalsGiveTheirTexts) {
  core::runtime::Runtime runtime(two_workers());
  test::FakeElevenLabsServer limited({.error_after_chunks = 1});
  AsrOutcome error = stream_one_chunk(runtime, limited.endpoint());
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(error));
  // The message joins the service's error code and its text with a colon.
  EXPECT_EQ(std::get<AsrServiceFailure>(error).message, "rate_limited: Too many requests");

  test::FakeElevenLabsServer dropping({.close_after_chunks = 1});
  AsrOutcome dropped = stream_one_chunk(runtime, dropping.endpoint());
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(dropped));
  EXPECT_EQ(std::get<AsrServiceFailure>(dropped).message, "ElevenLabs ASR 连接在转写完成前中断，请重试");

  // The refusal comes during the handshake, so there is no session yet and the result is the
  // AsrError built from the failed connect, not an AsrServiceFailure.
  test::FakeElevenLabsServer refusing({.refusal_status = 403});
  AsrOutcome refused = stream_one_chunk(runtime, refusing.endpoint());
  ASSERT_TRUE(std::holds_alternative<AsrError>(refused));
  EXPECT_EQ(std::get<AsrError>(refused).message, "ElevenLabs ASR 连接失败: HTTP 403 Forbidden");
}

// A recording and the service's settings it goes with.
struct ElevenLabsRecording {
  config::ElevenLabsAsrConfig settings;
  BatchTranscription request;
};

ElevenLabsRecording recording(std::string endpoint, std::string model, std::size_t samples, std::uint32_t rate) {
  // Static, so the buffer outlives this call and a view of it in the request would stay valid.
  // Each call refills the same buffer, so finish with one recording before making the next.
  static std::vector<std::int16_t> audio;
  audio.assign(samples, 100);
  ElevenLabsRecording out;
  out.request = {.provider_id = "elevenlabs", .language = "zh_CN", .samples = audio, .sample_rate = rate};
  // The spaces have to be trimmed before the key is sent; the upload test expects a bare "xi-test"
  // in the header.
  out.settings.api_key = " xi-test ";
  out.settings.endpoint = std::move(endpoint);
  out.settings.model = std::move(model);
  // The repeat and the term with a bracket are there to be filtered out, so a request should carry
  // Orvane once.
  for (const char* term : {"Orvane", "Orvane", "x<y"}) {
    out.request.dictionary.push_back({"", term, std::nullopt, std::nullopt});
  }
  return out;
}

// This is not a coroutine, and its parameter is gone by the time the returned awaitable runs, so
// both halves are moved on and not passed as references to it.
asio::awaitable<Result<CloudTranscript>> transcribe(ElevenLabsRecording recording) {
  return transcribe_batch_elevenlabs(std::move(recording.settings), std::move(recording.request));
}

TEST(ElevenLabsBatch, TheRealtimeFormFeedsPacedChunksAndReturnsTheCommittedText) {
  test::FakeElevenLabsServer server({.final_text = "一段录音"});
  core::runtime::Runtime runtime(two_workers());
  // The empty model and the realtime endpoint lead to the realtime form. The upload tests below
  // give scribe_v2 and the batch endpoint instead.
  auto text = block_on(runtime, [&] { return transcribe(recording(server.endpoint(), "", 48000, 48000)); });
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->text, "一段录音");
  const auto chunks = server.chunks();
  ASSERT_EQ(chunks.size(), 5u) << "1 s at 48 kHz: five chunks of 3,200 samples at 16 kHz";
  for (const auto& chunk : chunks) EXPECT_EQ(chunk.audio_bytes, 6400u);
  EXPECT_TRUE(chunks.back().commit);

  test::FakeElevenLabsServer limited({.error_after_chunks = 1});
  auto error = block_on(runtime, [&] { return transcribe(recording(limited.endpoint(), "", 48000, 48000)); });
  // The batch call puts its own prefix before the message of the session, so a dropped connection,
  // whose text already names the service, shows the name twice.
  EXPECT_EQ(error.error(), "ElevenLabs ASR 错误: rate_limited: Too many requests");

  test::FakeElevenLabsServer dropping({.close_after_chunks = 1});
  auto dropped = block_on(runtime, [&] { return transcribe(recording(dropping.endpoint(), "", 48000, 48000)); });
  EXPECT_EQ(dropped.error(), "ElevenLabs ASR 错误: ElevenLabs ASR 连接在转写完成前中断，请重试");
}

TEST(ElevenLabsBatch, TheHttpFormUploadsTheFileAndTheFieldsInOrder) {
  test::FakeElevenLabsServer server;
  core::runtime::Runtime runtime(two_workers());
  auto text = block_on(runtime, [&] {
    // 4,800 samples at 48 kHz are 0.1 s, which leaves 1,600 samples after the change to 16 kHz.
    return transcribe(recording(server.batch_endpoint(), " scribe_v2 ", 4800, 48000));
  });
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->text, "你好，ElevenLabs batch");
  const auto requests = server.batch_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/speech-to-text");
  EXPECT_EQ(requests[0].header("xi-api-key"), "xi-test");
  const std::string& body = requests[0].body;
  // Each search starts where the last match ended, so a field that is present but out of order is
  // not found and the test fails.
  std::size_t at = 0;
  for (std::string_view part : {R"(name="file"; filename="audio.pcm")", "Content-Type: application/octet-stream",
                                R"(name="model_id")", "scribe_v2", R"(name="tag_audio_events")", "false",
                                R"(name="no_verbatim")", "true", R"(name="timestamps_granularity")", "none",
                                R"(name="file_format")", "pcm_s16le_16", R"(name="language_code")", "zh",
                                R"(name="keyterms")", "Orvane"}) {
    const std::size_t found = body.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " after byte " << at;
    at = found + part.size();
  }
  EXPECT_EQ(body.find(R"(name="keyterms")", at), std::string::npos) << "one key term: the repeat and x<y are left out";
  std::string pcm;  // 0.1 s at 16 kHz of the sample 100, little-endian, no header
  // The two bytes are given as a character list because a string literal would end at the zero
  // byte. The recording holds one constant value, so resampling should not alter it and the bytes
  // can be compared exactly.
  for (int i = 0; i < 1600; ++i) pcm += std::string{'\x64', '\0'};
  // The blank line ends the headers of the part and "\r\n--" opens the next boundary, so the match
  // proves that nothing else, such as a WAV header, is in the file part.
  EXPECT_NE(body.find("\r\n\r\n" + pcm + "\r\n--"), std::string::npos);
}

TEST(ElevenLabsBatch, TheHttpFormReportsRefusalsAndAnswersWithoutText) {
  core::runtime::Runtime runtime(two_workers());
  // A null text is an error, while an empty string is a valid answer that gives an empty
  // transcript.
  const std::vector<std::pair<test::HttpReply, std::string>> cases = {
      {test::HttpReply::json(R"({"detail":"bad key"})", 401), "ElevenLabs ASR 请求失败: HTTP 401"},
      {test::HttpReply::json(R"({"text":null})"), "ElevenLabs ASR 未返回有效文本"},
      {test::HttpReply::json(R"({"text":""})"), ""}};
  for (const auto& [reply, expected] : cases) {
    test::FakeElevenLabsServer server({.batch_reply = reply});
    auto text = block_on(runtime, [&] { return transcribe(recording(server.batch_endpoint(), "scribe_v2", 160, 16000)); });
    // Text and error share one expected string, so the same check serves the answers that succeed
    // and those that fail.
    EXPECT_EQ(text ? text->text : text.error(), expected);
  }
  ElevenLabsRecording blank_key = recording("ws://127.0.0.1:9/x", "scribe_v2", 160, 16000);
  // A key of spaces counts as missing. The error names the key and not a failed connection, so the
  // key is checked before the address is used.
  blank_key.settings.api_key = "  ";
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(blank_key); }).error(),
            "Please configure ElevenLabs API Key");
  // The same recording is used again with no model, to show that the key check also covers that
  // choice. The earlier call took a copy, so the settings are still whole.
  blank_key.settings.model = "";
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(blank_key); }).error(),
            "Please configure ElevenLabs API Key");
}

}  // namespace
}  // namespace orvane::asr::cloud
