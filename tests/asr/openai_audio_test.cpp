// OpenAI-compatible audio transcription: the request as bytes, WAV duration
// and time limits, the size limit, status and answer failures, and the two
// batch transcriptions that use it (the user's endpoints and MiMo with its
// 225 s segment plan) against a scripted local server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asr/cloud/custom/custom_batch.h"
#include "asr/cloud/mimo/mimo_batch.h"
#include "asr/cloud/openai_audio/openai_audio_request.h"
#include "asr_test_support.h"
#include "audio/pcm/wav.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "support/fake_speech_replies.h"
#include "support/http_test_server.h"

namespace orvane::asr::cloud {
namespace {

using local::testing::block_on;

// Follows an audio transcription request from its parts up to the two batch entries built on it.
// The pure helpers come first: address, duration, time limit and answer text. The server fixture
// then sends real requests to a local server and reads back what arrived, so both the returned
// Result and the recorded requests are checked. The custom and MiMo cases go through their own
// entry functions, which trim settings, resample or split the recording, and then reach the same
// endpoint path. Scripted replies are used in order, and the last one goes on answering later
// requests.
TEST(OpenAiAudio, UrlAppendsChatCompletionsOnce) {
  // Outer blanks, a trailing slash and a path that is already complete must all give one address,
  // since users paste any of these forms.
  for (std::string_view base : {"https://h/v1", "https://h/v1/", " https://h/v1/chat/completions/ "}) {
    EXPECT_EQ(build_openai_audio_url(base), "https://h/v1/chat/completions") << base;
  }
  EXPECT_EQ(build_openai_audio_url(""), "/chat/completions");
}

TEST(OpenAiAudio, DurationComesFromTheWavHeaderOrCountsAs16kHzMono) {
  // 80,000 samples at 16,000 per second are 5 s. The second input has no WAV header, so its 64,000
  // bytes count as 32,000 two-byte samples, which is 2 s.
  const std::vector<std::int16_t> five_seconds(80000, 1);
  EXPECT_DOUBLE_EQ(wav_duration_secs(audio::write_wav_i16(five_seconds, 16000)), 5.0);
  EXPECT_DOUBLE_EQ(wav_duration_secs(std::string(64000, 'x')), 2.0);
  // Short recordings get at least 30 s here; a longer one gets more, in whole seconds.
  EXPECT_EQ(openai_audio_time_limit(5.0), std::chrono::seconds(30));
  EXPECT_EQ(openai_audio_time_limit(20.2), std::chrono::seconds(56));
}

// An empty string is a valid answer, for example for silence. A missing choice, a null or an array
// as content is an error, so the two cases must not be merged.
TEST(OpenAiAudio, TextIsTheFirstChoicesStringContent) {
  EXPECT_EQ(extract_openai_audio_text(nlohmann::json::parse(R"({"choices":[{"message":{"content":""}}]})")), "");
  for (const char* answer : {R"({"choices":[{"message":{"content":["a"]}}]})", R"({"choices":[]})",
                             R"({"choices":[{"message":{"content":null}}]})"}) {
    EXPECT_EQ(extract_openai_audio_text(nlohmann::json::parse(answer)), fail("OpenAI 兼容 ASR 未返回有效文本")) << answer;
  }
}

// Holds the server and the runtime that the request cases share. Each test gets a fresh server, so
// request counts start at zero.
struct OpenAiAudioServer : ::testing::Test {
  test::HttpTestServer server;
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 2}};

  template <class F>
  auto run(F make_task) {
    return block_on(runtime, std::move(make_task));
  }
  // The lambda moves the request out by reference. That holds because run() blocks until the
  // result is there, so the parameter outlives the task's start.
  Result<std::string> transcribe(OpenAiAudioRequest request) {
    return run([&]() { return openai_audio_transcribe_request(std::move(request)); });
  }
  // The labels the mimo and custom entries give their requests.
  OpenAiAudioRequest request(std::string provider, std::string wav = audio::write_wav_i16(std::vector<std::int16_t>(16, 1), 16000)) {
    // Bearer authorisation and the size limit are left at their defaults; tests that need other
    // values change them afterwards.
    OpenAiAudioRequest request{.wav = std::move(wav),
                               .mime = "audio/wav",
                               .api_key = "k",
                               .base_url = server.url("/v1"),
                               .model = "m",
                               .language = "",
                               .provider = provider};
    // Other provider names leave the label unset, and the error texts then use the general "OpenAI
    // 兼容" wording.
    if (provider == "mimo") request.label = "小米 MiMo";
    if (provider == "custom_asr") request.label = "自定义语音识别服务商";
    return request;
  }
};

TEST_F(OpenAiAudioServer, SendsTheDataUrlBodyByteForByteWithTheChosenKeyHeader) {
  // One scripted reply serves both requests below. Its blanks come back unchanged, so trimming is
  // left to the callers of this layer.
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply(" 你好 "));
  const std::string wav = audio::write_wav_i16(std::vector<std::int16_t>{1, -2}, 16000);
  OpenAiAudioRequest bearer = request("custom_asr", wav);
  bearer.language = "ja";
  EXPECT_EQ(transcribe(bearer), " 你好 ");
  OpenAiAudioRequest keyed = request("mimo", wav);
  keyed.bearer_auth = false;
  EXPECT_EQ(transcribe(keyed), " 你好 ");

  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  // Compared as text and not as parsed JSON, so the key order (alphabetical at each level) and the
  // absence of spaces are part of the check.
  EXPECT_EQ(sent[0].body, R"({"asr_options":{"language":"ja"},"messages":[{"content":[{"input_audio":{"data":"data:audio/wav;base64,)" +
                              core::base64_encode(wav) + R"("},"type":"input_audio"}],"role":"user"}],"model":"m"})");
  // Exactly one of the two key headers may be sent; the server's record gives "" for a header that
  // was not there.
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer k");
  EXPECT_EQ(sent[0].header("api-key"), "");
  EXPECT_EQ(sent[1].header("api-key"), "k");
  EXPECT_EQ(sent[1].header("Authorization"), "");
}

TEST_F(OpenAiAudioServer, SizeLimitAllowsEqualAndRefusesOneByteMoreBeforeAnyRequest) {
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply("ok"));
  // Base64 turns 3 bytes into 4: 7,864,320 / 3 * 4 = 10,485,760, exactly the limit. One more byte
  // opens a new group of four characters and gives 10,485,764.
  OpenAiAudioRequest equal = request("mimo", std::string(7'864'320, '\0'));
  equal.max_base64_bytes = 10'485'760;
  EXPECT_EQ(transcribe(equal), "ok");
  OpenAiAudioRequest over = request("mimo", std::string(7'864'321, '\0'));
  over.max_base64_bytes = 10'485'760;
  EXPECT_EQ(transcribe(over), fail("小米 MiMo ASR 音频过长: Base64 后 10485764 字节，超过 10485760 字节限制"));
  // Only the request of the allowed size arrived; the larger one was refused before sending.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(OpenAiAudioServer, AFailedStatusNamesTheProviderLabel) {
  server.on("POST", "/v1/chat/completions", test::HttpReply::json(R"({"error":"no"})", 401));
  EXPECT_EQ(transcribe(request("mimo")), fail("小米 MiMo ASR 请求失败: HTTP 401"));
  EXPECT_EQ(transcribe(request("custom_asr")), fail("自定义语音识别服务商 ASR 请求失败: HTTP 401"));
  EXPECT_EQ(transcribe(request("openai")), fail("OpenAI 兼容 ASR 请求失败: HTTP 401"));
}

TEST_F(OpenAiAudioServer, ABodyThatIsNotJsonFailsWithTheClientsText) {
  server.on("POST", "/v1/chat/completions", test::HttpReply::text("<html>"));
  auto result = transcribe(request("custom_asr"));
  ASSERT_FALSE(result);
  // Only a fragment is compared, because the rest of the message is the JSON or HTTP layer's own
  // wording.
  EXPECT_NE(result.error().find("decoding"), std::string::npos) << result.error();
}

// A deliberately untidy entry: a trailing slash on the address, blanks round the key, and blank
// model values before the usable one. Sending must trim these and pass over the blank models to
// reach "whisper-x".
config::CustomAsrProviderConfig custom_entry(const test::HttpTestServer& server) {
  return {"custom_asr_provider_1", "Mine", std::nullopt, server.url("/v1/"), " key ", " ", {" ", " whisper-x "}};
}

TEST_F(OpenAiAudioServer, CustomProviderSendsOneWavOfTheRecordingAt16kHz) {
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply("custom text"));
  // 4,800 samples at 48 kHz become 1,600 at 16 kHz, which is 3,200 bytes after the 44-byte WAV
  // header.
  const std::vector<std::int16_t> samples(4800, 5);  // 0.1 s at 48 kHz
  auto result = run([&]() { return transcribe_batch_custom_openai("ja-JP", samples, custom_entry(server), 48000); });
  EXPECT_EQ(result, "custom text");
  const auto body = nlohmann::json::parse(server.requests().at(0).body);
  EXPECT_EQ(body["model"], "whisper-x");
  // Only the part of the language tag before the region is sent.
  EXPECT_EQ(body["asr_options"]["language"], "ja");
  const std::string url = body["messages"][0]["content"][0]["input_audio"]["data"];
  const auto wav = core::base64_decode(std::string_view(url).substr(std::string_view("data:audio/wav;base64,").size()));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->size(), 44u + 1600u * 2);
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer key");
}

// Each step leaves the setting under test and the later one unusable, so the error text shows
// which check ran first. The entry is rebuilt each time to undo the previous step's damage.
TEST_F(OpenAiAudioServer, CustomProviderChecksKeyThenEndpointThenModelBeforeAnyRequest) {
  const std::vector<std::int16_t> samples(16, 0);
  auto check = [&](config::CustomAsrProviderConfig entry) {
    return run([&]() { return transcribe_batch_custom_openai(std::nullopt, samples, entry, 16000); });
  };
  auto entry = custom_entry(server);
  entry.api_key = " ";
  entry.endpoint = " ";
  EXPECT_EQ(check(entry), fail("请先配置自定义语音识别服务商 API Key"));
  entry = custom_entry(server);
  entry.endpoint = " ";
  entry.models.clear();
  EXPECT_EQ(check(entry), fail("请先配置自定义语音识别服务商 Endpoint"));
  entry = custom_entry(server);
  entry.models.clear();
  EXPECT_EQ(check(entry), fail("请先添加自定义语音识别模型"));
  EXPECT_TRUE(server.requests().empty());
}

// At 16 kHz, 225 s are 3,600,000 samples and 210 s are 3,360,000. A 210 s piece is cut off while
// more than 225 s remain, and the rest becomes the last piece. With 6,960,000 samples exactly
// 3,600,000 remain after one cut, so two ranges do. With 7,000,000 there remain 3,640,000, so a
// second cut follows and leaves 280,000. The ranges meet without gap or overlap.
TEST(MimoSegments, RecordingsOver225SecondsSplitInto210SecondRanges) {
  using R = std::vector<SampleRange>;
  EXPECT_EQ(plan_mimo_segments(3'600'000), (R{{0, 3'600'000}}));
  EXPECT_EQ(plan_mimo_segments(3'600'001), (R{{0, 3'360'000}, {3'360'000, 3'600'001}}));
  EXPECT_EQ(plan_mimo_segments(6'960'000), (R{{0, 3'360'000}, {3'360'000, 6'960'000}}));
  EXPECT_EQ(plan_mimo_segments(7'000'000), (R{{0, 3'360'000}, {3'360'000, 6'720'000}, {6'720'000, 7'000'000}}));
}

TEST(MimoBase, TheAccessMethodDecidesWhenTheEndpointIsABuiltInBase) {
  config::MimoAsrConfig section;
  section.access_method = "token_plan";
  section.endpoint = "https://api.xiaomimimo.com/v1";
  // The stored address is the built-in one for the other access method, so it is replaced. An
  // address of the user's own is kept, with only its blanks trimmed.
  EXPECT_EQ(mimo_base_url(section), "https://token-plan-cn.xiaomimimo.com/v1");
  section.endpoint = " https://proxy.example/v1 ";
  EXPECT_EQ(mimo_base_url(section), "https://proxy.example/v1");
  config::MimoAsrConfig api;
  api.api_key = "k";
  EXPECT_EQ(mimo_base_url(api), "https://api.xiaomimimo.com/v1");
}

// Adds the MiMo settings to the server fixture and looks into the WAV files that were sent.
struct MimoBatch : OpenAiAudioServer {
  config::MimoAsrConfig section() {
    config::MimoAsrConfig mimo;
    mimo.api_key = " mk ";
    mimo.endpoint = server.url("/v1");
    return mimo;
  }
  // Samples are already at 16 kHz, so counts given here are the counts the segment plan sees.
  Result<std::string> transcribe_mimo(std::size_t samples_16k, std::optional<std::string> language = "English") {
    const std::vector<std::int16_t> samples(samples_16k, 1);
    return run([&]() { return transcribe_batch_mimo(language, samples, section(), 16000); });
  }
  // The index counts all requests the server has received, not those of the latest transcription.
  // The prefix "data:audio/wav;base64," has 22 characters; after decoding, 44 header bytes go and
  // two bytes make a sample.
  std::size_t samples_sent(std::size_t request) {
    const auto body = nlohmann::json::parse(server.requests().at(request).body);
    const std::string url = body["messages"][0]["content"][0]["input_audio"]["data"];
    return (core::base64_decode(std::string_view(url).substr(22))->size() - 44) / 2;
  }
};

TEST_F(MimoBatch, At225SecondsOneRequestAndOneSampleMoreMakesTwo) {
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply("一"));
  EXPECT_EQ(transcribe_mimo(3'600'000), "一");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("api-key"), "mk");
  const auto body = nlohmann::json::parse(server.requests()[0].body);
  EXPECT_EQ(body["model"], "mimo-v2.5-asr");
  EXPECT_EQ(body["asr_options"]["language"], "en");

  // The earlier reply is still in use and answers the first segment of the next call; the new one
  // answers the second. The texts are then joined in segment order with a space.
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply("second"));
  EXPECT_EQ(transcribe_mimo(3'600'001), "一 second");
  ASSERT_EQ(server.requests().size(), 3u);
  // Request 0 belongs to the first call. The second call's segments are 3,360,000 and 3,600,001 -
  // 3,360,000 = 240,001 samples.
  EXPECT_EQ(samples_sent(1), 3'360'000u);
  EXPECT_EQ(samples_sent(2), 240'001u);
}

TEST_F(MimoBatch, AFailedLaterSegmentFailsTheWholeTranscription) {
  server.on("POST", "/v1/chat/completions", test::openai_audio_reply("first"));
  server.on("POST", "/v1/chat/completions", test::HttpReply::json("{}", 500));
  // 4,800,000 samples are 300 s and make two segments. The first succeeds, but its text is
  // dropped: a partial transcript must not look complete.
  EXPECT_EQ(transcribe_mimo(4'800'000), fail("小米 MiMo ASR 请求失败: HTTP 500"));
  EXPECT_EQ(server.requests().size(), 2u);
}

// In both cases the key of the other access method is filled in, so a key must never be borrowed
// across methods. The error tells the user which field to fill.
TEST_F(MimoBatch, AMissingKeyNamesTheKeyTheAccessMethodNeeds) {
  const std::vector<std::int16_t> samples(16, 0);
  config::MimoAsrConfig api;
  api.token_plan_api_key = "t";
  api.access_method = "api";
  EXPECT_EQ(run([&]() { return transcribe_batch_mimo(std::nullopt, samples, api, 16000); }),
            fail("请先配置小米 MiMo API Key"));
  config::MimoAsrConfig plan;
  plan.api_key = "a";
  plan.access_method = "token_plan";
  EXPECT_EQ(run([&]() { return transcribe_batch_mimo(std::nullopt, samples, plan, 16000); }),
            fail("请先配置小米 MiMo Token Plan API Key"));
}

}  // namespace
}  // namespace orvane::asr::cloud
