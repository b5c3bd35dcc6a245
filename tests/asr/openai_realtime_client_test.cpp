// OpenAI realtime transcription: the address with its intent, the session
// set-up, 24 kHz audio events, the completed transcription, and the batch
// replay, against the scripted fake service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asr/cloud/openai/openai_realtime_asr.h"
#include "asr/cloud/openai/openai_realtime_batch.h"
#include "asr_test_support.h"
#include "core/runtime/runtime.h"
#include "support/fake_openai_realtime_server.h"
#include "support/runtime_options.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;

using orvane::test::two_workers;

// Drives the realtime transcription client against a fake service and compares both what it
// returns and what the service received. A streaming session connects, sends audio, finishes and
// then reads outcomes until one is not an interim; the outcome type tells a failed connection from
// a failure reported by the service. The batch cases pass a whole recording through the same
// protocol and get one text or one error string. The coroutines run through block_on, so
// references to a test's servers stay valid while they run.
TEST(OpenAiRealtimeUrl, TheQueryKeepsItsPairsAndEndsWithTheTranscriptionIntent) {
  // Repeated for each form of address: outer blanks and trailing slashes go, http becomes ws, and
  // the model and intent pairs are dropped before the fixed intent is added at the end. Other
  // pairs keep their raw text, so "b+c" is not decoded. Text that is no address gets the intent
  // only if it has no query yet.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wss://api.openai.com/v1/realtime", "wss://api.openai.com/v1/realtime?intent=transcription"},
      {" https://proxy.example.com/v1/realtime?model=x&foo=1// ",
       "wss://proxy.example.com/v1/realtime?foo=1&intent=transcription"},
      {"http://127.0.0.1:8080/rt?intent=chat&a=b+c", "ws://127.0.0.1:8080/rt?a=b+c&intent=transcription"},
      {"not a url", "not a url?intent=transcription"},
      {"not a url?intent=x", "not a url?intent=x"}};
  for (const auto& [endpoint, url] : cases) EXPECT_EQ(openai_realtime_ws_url(endpoint), url) << endpoint;
  EXPECT_EQ(openai_realtime_close_reason(std::nullopt), "connection closed");
  // A blank reason counts as none. The close code does not appear in the text either way.
  EXPECT_EQ(openai_realtime_close_reason(net::CloseFrame{1000, "  "}), "connection closed");
  EXPECT_EQ(openai_realtime_close_reason(net::CloseFrame{4000, " quota "}), "quota");
}

// The slash after the address, the blank model and the region in the language are there to be
// normalised: the service should see no slash, the default model and "pt".
OpenAiRealtimeConnect connect_to(const test::FakeOpenAiRealtimeServer& server) {
  return {.language = "pt_BR", .api_key = "sk-test", .endpoint = server.endpoint() + "/", .model = " "};
}

TEST(OpenAiRealtimeClient, ConfiguresTheSessionSendsAudioAt24kHzAndReadsTheCompletedText) {
  test::FakeOpenAiRealtimeServer server({.final_text = " 今天天气很好 "});
  core::runtime::Runtime runtime(two_workers());
  auto outcomes = block_on(runtime, [&]() -> asio::awaitable<std::vector<AsrOutcome>> {
    auto client = co_await openai_realtime_asr_connect(connect_to(server));
    // A failed connection yields a list of one, which the size check after the run then reports.
    if (!client) co_return std::vector<AsrOutcome>{AsrError{client.error()}};
    const std::vector<std::int16_t> chunk(320, 1);
    (void)co_await (*client)->send_audio(chunk);
    (void)co_await (*client)->finish_audio();
    std::vector<AsrOutcome> seen;
    // Reads past the interims to the first other outcome, then once more to see what a session
    // gives after its end.
    do {
      seen.push_back(co_await (*client)->receive_final_text());
    } while (std::holds_alternative<AsrInterim>(seen.back()));
    seen.push_back(co_await (*client)->receive_final_text());
    auto after = co_await (*client)->send_audio(chunk);
    seen.push_back(AsrError{after ? "sent" : after.error()});
    co_return seen;
  });
  // One interim, the final text, the read after the end and the send after the end.
  ASSERT_EQ(outcomes.size(), 4u);
  ASSERT_TRUE(std::holds_alternative<AsrInterim>(outcomes[0])) << std::get<AsrError>(outcomes[0]).message;
  EXPECT_EQ(std::get<AsrInterim>(outcomes[0]).text, "…");
  ASSERT_TRUE(std::holds_alternative<AsrFinal>(outcomes[1]));
  EXPECT_EQ(std::get<AsrFinal>(outcomes[1]).text, "今天天气很好");
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(outcomes[2])) << "the session ended with the final text";
  EXPECT_EQ(std::get<AsrServiceFailure>(outcomes[2]).message, "OpenAI Realtime ASR 连接在转写完成前中断，请重试");
  // Once the final text has been read, sending fails locally and does not reach the service.
  EXPECT_EQ(std::get<AsrError>(outcomes[3]).message, "OpenAI Realtime ASR stream is closed");

  EXPECT_EQ(server.targets().at(0), "/v1/realtime?intent=transcription");
  bool bearer = false;
  const auto handshakes = server.handshakes();
  for (const auto& header : handshakes.at(0)) bearer |= header.name == "Authorization" && header.value == "Bearer sk-test";
  EXPECT_TRUE(bearer);
  const auto events = server.events();
  // Set-up, one audio event and the commit, in this order. The set-up is compared as text, so the
  // order of its keys counts.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0],
            R"({"type":"session.update","session":{"type":"transcription","audio":{"input":{"format":{"type":"audio/pcm",)"
            R"("rate":24000},"transcription":{"model":"gpt-realtime-whisper","language":"pt"},"turn_detection":null}}}})");
  // The client raises the rate by 3/2 before sending: 320 samples become 480, or 960 bytes, and
  // 960 / 3 * 4 = 1,280 base64 characters.
  EXPECT_EQ(server.appended(), std::vector<std::size_t>{960}) << "320 samples at 16 kHz are 480 at 24 kHz";
  EXPECT_EQ(nlohmann::json::parse(events[1])["audio"].get<std::string>().size(), 1280u);
  EXPECT_EQ(events[2], R"({"type":"input_audio_buffer.commit"})");
}

// Sends 200 ms of audio without finishing it and returns the first outcome that is not an interim.
// A connection that never came up is returned as AsrError, which keeps it apart from the
// AsrServiceFailure of a running session.
AsrOutcome stream_one_chunk(core::runtime::Runtime& runtime, const test::FakeOpenAiRealtimeServer& server) {
  return block_on(runtime, [&]() -> asio::awaitable<AsrOutcome> {
    auto client = co_await openai_realtime_asr_connect(connect_to(server));
    if (!client) co_return AsrError{client.error()};
    const std::vector<std::int16_t> chunk(3200, 1);
    (void)co_await (*client)->send_audio(chunk);
    AsrOutcome outcome = co_await (*client)->receive_final_text();
    while (std::holds_alternative<AsrInterim>(outcome)) outcome = co_await (*client)->receive_final_text();
    co_return outcome;
  });
}

TEST(OpenAiRealtimeClient, SetupErrorsServiceErrorsAndDroppedConnectionsGiveTheirTexts) {
  core::runtime::Runtime runtime(two_workers());
  // The message joins code, type and text in that order, although the type comes first in the
  // JSON.
  const std::string error = R"({"type":"error","error":{"type":"invalid_request_error","code":"invalid_value","message":"Invalid language"}})";
  test::FakeOpenAiRealtimeServer refusing_setup({.setup_error = error});
  AsrOutcome setup = stream_one_chunk(runtime, refusing_setup);
  ASSERT_TRUE(std::holds_alternative<AsrError>(setup));
  EXPECT_EQ(std::get<AsrError>(setup).message,
            "OpenAI Realtime ASR error: invalid_value: invalid_request_error: Invalid language");

  // An error event without details still has to give a non-empty text.
  test::FakeOpenAiRealtimeServer failing({.error_after_chunks = 1, .error_json = R"({"type":"error"})"});
  AsrOutcome failure = stream_one_chunk(runtime, failing);
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(failure));
  EXPECT_EQ(std::get<AsrServiceFailure>(failure).message, "unknown error");

  test::FakeOpenAiRealtimeServer dropping({.close_after_chunks = 1});
  AsrOutcome dropped = stream_one_chunk(runtime, dropping);
  ASSERT_TRUE(std::holds_alternative<AsrServiceFailure>(dropped));
  EXPECT_EQ(std::get<AsrServiceFailure>(dropped).message, "OpenAI Realtime ASR 连接在转写完成前中断，请重试");

  // The reason phrase follows the status number for this service.
  test::FakeOpenAiRealtimeServer refused({.refusal_status = 401});
  AsrOutcome refusal = stream_one_chunk(runtime, refused);
  ASSERT_TRUE(std::holds_alternative<AsrError>(refusal));
  EXPECT_EQ(std::get<AsrError>(refusal).message, "OpenAI Realtime ASR 连接失败: HTTP 401 Unauthorized");
}

TEST(OpenAiRealtimeClient, FinishingWithoutAudioSendsNoCommit) {
  test::FakeOpenAiRealtimeServer server;
  core::runtime::Runtime runtime(two_workers());
  auto finished = block_on(runtime, [&]() -> asio::awaitable<bool> {
    auto client = co_await openai_realtime_asr_connect(connect_to(server));
    if (!client) co_return false;
    // An empty chunk is accepted but sends no event. Finishing must then leave out the commit, as
    // there is no audio in the buffer to commit.
    const std::span<const std::int16_t> nothing;
    const bool sent = (co_await (*client)->send_audio(nothing)).has_value();
    co_return sent && (co_await (*client)->finish_audio()).has_value() && (co_await (*client)->close()).has_value();
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(server.events().size(), 1u) << "only the session configuration";
}

// A recording and the service's settings it goes with.
struct OpenAiRealtimeRecording {
  config::OpenAiRealtimeAsrConfig settings;
  BatchTranscription request;
};

// The vector is static so that the samples outlive this call. The next call refills it, so one
// recording has to be done with before another is made.
OpenAiRealtimeRecording recording(const test::FakeOpenAiRealtimeServer& server, std::size_t samples) {
  static std::vector<std::int16_t> audio;
  audio.assign(samples, 100);
  OpenAiRealtimeRecording out;
  out.request = {.provider_id = "openai_realtime", .language = "zh", .samples = audio, .sample_rate = 48000};
  // The blanks round the key are there for the batch entry to deal with.
  out.settings.api_key = " sk-test ";
  out.settings.endpoint = server.endpoint();
  return out;
}

// Passes on the awaitable of the batch call without being a coroutine itself, so block_on runs
// that call directly.
asio::awaitable<Result<CloudTranscript>> transcribe(OpenAiRealtimeRecording recording) {
  return transcribe_batch_openai_realtime(std::move(recording.settings), std::move(recording.request));
}

TEST(OpenAiRealtimeBatch, ARecordingIsFedInPacedChunksAndTheCompletedTextReturned) {
  core::runtime::Runtime runtime(two_workers());
  test::FakeOpenAiRealtimeServer server({.final_text = "一段录音"});
  auto text = block_on(runtime, [&] { return transcribe(recording(server, 48000)); });
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->text, "一段录音");
  // 48,000 samples at 48 kHz are 1 s, or 16,000 samples at 16 kHz, which make five chunks. Each
  // grows to 4,800 samples at 24 kHz, 9,600 bytes.
  EXPECT_EQ(server.appended(), std::vector<std::size_t>(5, 9600)) << "five chunks of 3,200 samples, 4,800 at 24 kHz";

  test::FakeOpenAiRealtimeServer failing({.error_after_chunks = 1});
  // The batch puts its own prefix before the service's text, which the streaming client returns
  // bare.
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(recording(failing, 48000)); }).error(),
            "OpenAI Realtime ASR 错误: invalid_value: invalid_request_error: Invalid language");

  test::FakeOpenAiRealtimeServer dropping({.close_after_chunks = 1});
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(recording(dropping, 48000)); }).error(),
            "OpenAI Realtime ASR 错误: OpenAI Realtime ASR 连接在转写完成前中断，请重试");

  // A key of blanks counts as missing and gets a text that asks for the setting, not a connection
  // error.
  OpenAiRealtimeRecording blank_key = recording(server, 100);
  blank_key.settings.api_key = " ";
  EXPECT_EQ(block_on(runtime, [&] { return transcribe(blank_key); }).error(),
            "Please configure OpenAI API Key");
}

}  // namespace
}  // namespace orvane::asr::cloud
