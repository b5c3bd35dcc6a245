// StepFun: the URL and body, the event-stream reader (split events, split
// characters, done and error events, early ends) and the batch request
// against a scripted local server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asr/cloud/stepfun/stepfun_batch.h"
#include "asr/cloud/stepfun/stepfun_sse.h"
#include "asr_test_support.h"
#include "core/base64.h"
#include "core/clock.h"
#include "core/runtime/runtime.h"
#include "support/fake_speech_replies.h"
#include "support/http_test_server.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using local::testing::block_on;

TEST(StepFunSse, UrlAppendsThePathOnceWhateverTheBaseEndsWith) {
  // The bases cover no trailing slash, surrounding spaces with a slash, and a base that already
  // has the full path plus a slash. All three must give the same URL, so the path is not appended
  // twice.
  for (std::string_view base : {"https://api.example.com/v1", " https://api.example.com/v1/ ",
                                "https://api.example.com/v1/audio/asr/sse/"}) {
    EXPECT_EQ(stepfun_sse_url(base), "https://api.example.com/v1/audio/asr/sse") << base;
  }
  // An empty base yields the bare path, so a default endpoint has to be filled in before this
  // call.
  EXPECT_EQ(stepfun_sse_url(""), "/audio/asr/sse");
}

TEST(StepFunSse, BodyHoldsTheBase64AudioAndTheFixedFormatWithSortedKeys) {
  // The length is passed explicitly because the second byte is zero, and a plain C string would
  // end there after one byte. The four bytes encode to "AQD/fw==".
  const std::string pcm("\x01\x00\xff\x7f", 4);
  // The whole text can be compared because nlohmann::json keeps object keys sorted, which makes
  // the dump stable.
  EXPECT_EQ(build_stepfun_request(pcm, "zh", "stepaudio-2.5-asr", {}).dump(),
            R"({"audio":{"data":"AQD/fw==","input":{"format":{"bits":16,"channel":1,"codec":"pcm_s16le","rate":16000,)"
            R"("type":"pcm"},"transcription":{"enable_itn":true,"hotwords":[],"language":"zh","model":"stepaudio-2.5-asr"}}}})");
  EXPECT_EQ(build_stepfun_request(pcm, "en", "m", {"Orvane", "阶跃"})["audio"]["input"]["transcription"]["hotwords"],
            nlohmann::json::array({"Orvane", "阶跃"}));
}

TEST(StepFunSse, SplitTakesOneEventAtABlankLineWithCrLfReadAsLf) {
  // One line break ends a line, not an event, so there is nothing to take yet.
  EXPECT_FALSE(split_sse_lines("data: a\n"));
  auto split = split_sse_lines("event: x\r\ndata: a\r\n\r\ndata: b");
  ASSERT_TRUE(split);
  // The separating blank line belongs to neither part: the event comes back without it and the
  // remainder starts directly at the next event.
  EXPECT_EQ(split->first, "event: x\ndata: a");
  EXPECT_EQ(split->second, "data: b");
}

TEST(StepFunSse, EventsExtendTheTranscriptFinishItOrFail) {
  // The parser appends to this string through a reference, so the calls below depend on their
  // order.
  std::string transcript;
  EXPECT_TRUE(std::holds_alternative<StepFunContinue>(parse_stepfun_sse_event(
      "event: delta\nid: 1\n: comment\ndata: {\"type\":\"transcript.text.delta\",\"delta\":\"he\"}", transcript)));
  // No space follows "data:" here, which is valid in an event stream and must not change the
  // result.
  EXPECT_TRUE(std::holds_alternative<StepFunContinue>(
      parse_stepfun_sse_event("data:{\"type\":\"transcript.text.delta\",\"delta\":\"llo\"}", transcript)));
  EXPECT_EQ(transcript, "hello");
  // An unknown type and an event without data are both passed over, leaving the transcript as it
  // was.
  EXPECT_TRUE(std::holds_alternative<StepFunContinue>(parse_stepfun_sse_event("data: {\"type\":\"other\"}", transcript)));
  EXPECT_TRUE(std::holds_alternative<StepFunContinue>(parse_stepfun_sse_event("event: ping", transcript)));

  // "[DONE]" is not JSON and has to be recognised before parsing. It carries no text, so the
  // result is what the deltas built up.
  auto done = parse_stepfun_sse_event("data: [DONE]", transcript);
  ASSERT_TRUE(std::holds_alternative<StepFunDone>(done));
  EXPECT_EQ(std::get<StepFunDone>(done).text, "hello");

  auto error = parse_stepfun_sse_event(R"(data: {"type":"error"})", transcript);
  ASSERT_TRUE(std::holds_alternative<StepFunFailure>(error));
  EXPECT_EQ(std::get<StepFunFailure>(error).message, "阶跃星辰 ASR 识别失败: 服务返回错误");

  auto broken = parse_stepfun_sse_event("data: {not json", transcript);
  ASSERT_TRUE(std::holds_alternative<StepFunFailure>(broken));
  // Just the prefix is compared, since the rest is the detail of the parse failure.
  EXPECT_TRUE(std::get<StepFunFailure>(broken).message.starts_with("阶跃星辰 ASR 返回解析失败: ")) << std::get<StepFunFailure>(broken).message;
}

std::string delta_event(std::string_view delta) {
  // The blank line at the end completes the event; without it a reader would keep the text waiting
  // for more.
  return "data: " + nlohmann::json{{"type", "transcript.text.delta"}, {"delta", delta}}.dump() + "\n\n";
}

TEST(StepFunSse, ReaderJoinsAnEventAndACharacterSplitAcrossReads) {
  core::ManualClock clock;
  StepFunSseReader reader(clock);
  const std::string event = delta_event("你好") + "data: {\"type\":\"transcript.text.done\",\"text\":\"  \"}\n\n";
  // dump() leaves non-ASCII characters unescaped by default, so the character's own bytes can be
  // found in the event. The first read ends after one of them, and decoding that read by itself
  // would fail.
  const std::size_t inside_character = event.find("你") + 1;  // one byte of three
  EXPECT_FALSE(reader.feed(event.substr(0, inside_character)));
  auto result = reader.feed(event.substr(inside_character));
  // The outer value says whether the stream has finished, the inner one whether it succeeded.
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(**result, "你好");  // a blank done text falls back to the transcript
}

TEST(StepFunSse, ReaderEndsWithTheDoneTextOrFailsWhenTheBodyEndsEarly) {
  core::ManualClock clock;
  {
    StepFunSseReader reader(clock);
    EXPECT_FALSE(reader.feed(delta_event("a")));
    auto result = reader.feed("data: {\"type\":\"transcript.text.done\",\"text\":\"other\"}\n\n");
    ASSERT_TRUE(result && *result);
    // A done event with text of its own replaces the collected "a" instead of adding to it.
    EXPECT_EQ(**result, "other");
  }
  {
    StepFunSseReader reader(clock);
    EXPECT_FALSE(reader.feed(delta_event("a") + "data: {\"type\":\"transcript.text.done\",\"text\":\"tail\"}"));
    EXPECT_EQ(reader.finish(), "tail");  // the last event needs no blank line
  }
  {
    StepFunSseReader reader(clock);
    EXPECT_FALSE(reader.feed(delta_event("a") + "data: {\"type\":\"transcript.text.delta\",\"delta\":\"b\"}"));
    // Text had already arrived, but without a done event it may be incomplete, so finish() reports
    // the interruption and does not hand back a partial transcript.
    EXPECT_EQ(reader.finish(), fail("阶跃星辰 ASR 连接在转写完成前中断，请重试"));
  }
  {
    StepFunSseReader reader(clock);
    // The byte 0xff cannot occur in UTF-8. feed() reports nothing for it, and the failure appears
    // when the body ends.
    EXPECT_FALSE(reader.feed("\xff").has_value());
    EXPECT_EQ(reader.finish(), fail("阶跃星辰 ASR 连接在转写完成前中断，请重试"));
  }
}

struct StepFunBatch : ::testing::Test {
  test::HttpTestServer server;
  // Declared after the server, so it is destroyed first and its worker threads are gone before the
  // server is.
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 2}};
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(4800, 3);  // 0.1 s at 48 kHz

  // The recording with this key.
  Result<CloudTranscript> run(std::optional<std::string> key = "  sk-test ") {
    config::StepFunAsrConfig settings;
    settings.api_key = std::move(key);
    // The trailing slash sends the URL through the same joining rule as above, giving
    // /v1/audio/asr/sse.
    settings.endpoint = server.url("/v1/");
    BatchTranscription batch{.provider_id = "stepfun", .language = "en-US", .samples = samples, .sample_rate = 48000};
    batch.dictionary = {config::DictionaryEntry{"id-1", "Orvane", std::nullopt, std::nullopt}};
    // The lambda moves the locals out, so it can be called just once. block_on waits for the
    // result, which keeps the captured references valid.
    return block_on(runtime, [&]() { return transcribe_batch_stepfun(std::move(settings), std::move(batch)); });
  }
};

TEST_F(StepFunBatch, PostsTheRecordingAt16kHzAndReadsTheStream) {
  server.on("POST", "/v1/audio/asr/sse", test::stepfun_sse_reply({"Hello", " Orvane"}, std::nullopt));
  auto result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "Hello Orvane");

  const auto sent = server.requests().at(0);
  // The spaces around the default key of run() are gone.
  EXPECT_EQ(sent.header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(sent.header("Accept"), "text/event-stream");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  const auto body = nlohmann::json::parse(sent.body);
  // The region is dropped from "en-US".
  EXPECT_EQ(body["audio"]["input"]["transcription"]["language"], "en");
  // run() sets no model, so this is the default.
  EXPECT_EQ(body["audio"]["input"]["transcription"]["model"], "stepaudio-2.5-asr");
  EXPECT_EQ(body["audio"]["input"]["transcription"]["hotwords"], nlohmann::json::array({"Orvane"}));
  // 4800 samples at 48 kHz become 1600 at 16 kHz, two bytes each, so 3200 bytes.
  EXPECT_EQ(core::base64_decode(body["audio"]["data"].get<std::string>())->size(), 1600u * 2);
}

TEST_F(StepFunBatch, RefusesABlankKeyAndReportsAFailedStatusWithoutItsBody) {
  EXPECT_EQ(run("   "), fail("请先配置阶跃星辰 API Key"));
  // The refusal comes before any connection is made.
  EXPECT_TRUE(server.requests().empty());
  server.on("POST", "/v1/audio/asr/sse", test::HttpReply::json(R"({"message":"bad key"})", 401));
  EXPECT_EQ(run(), fail("阶跃星辰 ASR 请求失败: HTTP 401"));
}

TEST(StepFunBudget, GrowsWithTheAudioFromAFloorOf30Seconds) {
  // The argument counts bytes of 16 kHz, 16-bit mono audio, 32000 to the second.
  EXPECT_EQ(stepfun_request_budget(320000), std::chrono::seconds(35));  // 10 s
  EXPECT_EQ(stepfun_request_budget(96000), std::chrono::seconds(30));   // 3 s
}

}  // namespace
}  // namespace orvane::asr::cloud
