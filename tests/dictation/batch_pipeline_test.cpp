// The batch pipeline on scripted recognisers: hardware silence is caught
// before any provider, credentials decide between cloud, local and refusal,
// long local recordings run in chunks three at a time, and failures keep
// the audio in an error record with provider secrets redacted; a cloud
// failure shows the error card.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "captured_log.h"
#include "dictation/pipeline/batch_pipeline.h"
#include "dictation_fixture.h"
#include "support/speech_section.h"

namespace orvane::dictation::test {
namespace {

using orvane::test::CapturedLog;

// Each test configures the scripted recognisers, calls recognize to drive run_asr_pipeline to its
// end, then inspects side effects: recogniser counters, journal entries, clipboard writes and
// stored records. A failed transcription still yields a successful Result, so ASSERT_TRUE on
// recognize says nothing about the transcript.
class BatchPipelineTest : public DictationTest {
 protected:
  // The configuration is read at the moment of the call, so set_config has to come before
  // recognize.
  Result<void> recognize(std::vector<std::int16_t> samples) {
    recording::BatchAsrInput input;
    input.config = state::current_app_config(*state);
    input.samples = std::move(samples);
    input.trigger_source = "keyboard_presshold";
    return run_for(run_asr_pipeline(services, std::move(input)));
  }
  // Samples are counted at 48,000 per second, so speech(2) is 96,000 samples. The constant 250
  // matters only in being non-zero, which keeps the audio from counting as hardware silence.
  static std::vector<std::int16_t> speech(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 48000), 250);
  }
  // Returns the first clipboard write, not the latest, so it suits tests that paste once. With no
  // write it gives nullopt, and a comparison with the expected text then fails cleanly.
  std::optional<std::string> pasted() const {
    auto writes = clipboard.writes();
    if (writes.empty()) return std::nullopt;
    return writes.front().substr(5);  // "text ..."
  }
};

TEST_F(BatchPipelineTest, LongLocalRecordingsRunInChunksThreeAtATime) {
  // Each chunk answers with its own length, 2,880,000 / 48,000 giving "60s", so the pasted text
  // shows both the split and the order.
  recognizers.script.answer = [](std::size_t samples) { return asr::AsrFinal{std::to_string(samples / 48000) + "s"}; };
  // The delay keeps chunk streams open long enough to overlap; with instant answers the
  // concurrency limit might never be reached.
  recognizers.script.delay = std::chrono::seconds(20);
  ASSERT_TRUE(recognize(speech(135)));
  // 135 s is 6,480,000 samples: two full chunks of 60 s and a remainder of 15 s.
  EXPECT_EQ(recognizers.chunk_sizes, (std::vector<std::size_t>{2'880'000, 2'880'000, 720'000}));
  EXPECT_EQ(pasted(), "60s 60s 15s");

  // max_open is not reset, so its check below covers both runs. The second run, with five chunks,
  // is the one that could exceed three.
  recognizers.chunk_sizes.clear();
  recognizers.opened = 0;
  clipboard.hold({});
  ASSERT_TRUE(recognize(speech(300)));
  EXPECT_EQ(recognizers.opened.load(), 5);
  EXPECT_EQ(recognizers.max_open.load(), 3) << "at most three chunk streams at once";
  EXPECT_EQ(recognizers.open_now.load(), 0);
}

TEST_F(BatchPipelineTest, AFailedChunkLeavesAPlaceholderAtItsPlace) {
  // Answers are chosen by the order of the calls, not by chunk, so the test relies on the three 60
  // s chunks asking in sequence.
  int call = 0;
  recognizers.script.answer = [&call](std::size_t) -> asr::AsrOutcome {
    switch (call++) {
      case 0: return asr::AsrFinal{"第一段"};
      case 1: return asr::AsrError{"decoder broke"};
      default: return asr::AsrFinal{"第三段"};
    }
  };
  ASSERT_TRUE(recognize(speech(180)));
  // The placeholder counts chunks from one, so the second chunk becomes 段2. One failed chunk does
  // not discard its neighbours, and these Chinese pieces join without the spaces seen between "60s
  // 60s 15s".
  EXPECT_EQ(pasted(), "第一段[段2转写失败]第三段");
}

TEST_F(BatchPipelineTest, OneSecondOfZerosNeverReachesAProvider) {
  for (const char* provider : {"local", "soniox", "aliyun_qwen"}) {
    SCOPED_TRACE(provider);
    set_config([&](config::AppConfig& c) {
      // The key gives aliyun_qwen credentials, so a missing key cannot be what keeps it from being
      // called.
      orvane::test::patch_speech_section(c, {{"provider", provider}, {"aliyun", {{"api_key", "key"}}}});
    });
    ASSERT_TRUE(recognize(std::vector<std::int16_t>(48000, 0)));
    EXPECT_EQ(recognizers.opened.load() + recognizers.cloud_calls.load(), 0);
    EXPECT_TRUE(journal.has("notification microphone-error system"));
  }
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"provider", "local"}}); });
  // One sample short of 48,000, all zeros, still goes to the local recogniser, which fixes the
  // exact boundary.
  ASSERT_TRUE(recognize(std::vector<std::int16_t>(47999, 0)));
  EXPECT_EQ(recognizers.opened.load(), 1) << "under a second is not hardware silence";
}

TEST_F(BatchPipelineTest, CredentialsChooseBetweenCloudLocalAndRefusal) {
  struct Case {
    const char* provider;
    nlohmann::json credentials;  // the speech section's keys beside the provider
    int cloud_calls, local_opens;
  };
  const nlohmann::json none = nlohmann::json::object();
  // A key of blanks counts as missing and is refused without falling back to local. Provider names
  // the pipeline does not know, such as the misspelt "sonix", do run locally.
  const Case cases[] = {
      {"aliyun_qwen", {{"aliyun", {{"api_key", "  "}}}}, 0, 0},
      {"soniox", {{"soniox", {{"api_key", "  "}}}}, 0, 0},
      {"volcengine", {{"volcengine", {{"app_id", "app"}, {"access_token", "token"}}}}, 1, 0},
      {"mimo", {{"mimo", {{"access_method", "token_plan"}, {"token_plan_api_key", "tp"}}}}, 1, 0},
      {"orvane_member", none, 0, 0},
      {"custom_asr_x", none, 0, 1},
      {"sonix", none, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    recognizers.cloud_calls = 0;
    recognizers.opened = 0;
    set_config([&](config::AppConfig& config) {
      orvane::test::patch_speech_section(config, {{"provider", c.provider}});
      orvane::test::patch_speech_section(config, c.credentials);
    });
    // The journal keeps growing across cases, so the search below starts at this length; otherwise
    // an earlier refusal would count for a later case.
    const int journal_size = static_cast<int>(journal.entries().size());
    ASSERT_TRUE(recognize(speech(2)));
    EXPECT_EQ(recognizers.cloud_calls.load(), c.cloud_calls);
    EXPECT_EQ(recognizers.opened.load(), c.local_opens);
    const auto entries = journal.entries();
    const bool refused = std::find(entries.begin() + journal_size, entries.end(), "notification asr-error -") != entries.end();
    // The error notification must appear exactly when neither recogniser ran, so a refusal is
    // never silent and a normal run never raises it.
    EXPECT_EQ(refused, c.cloud_calls == 0 && c.local_opens == 0);
  }
}

TEST_F(BatchPipelineTest, MissingCredentialsFinaliseThePendingRecord) {
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"provider", "stepfun"}}); });
  // The record exists before the run. Finding exactly one afterwards shows that the refusal
  // completes it instead of adding another.
  stage_protected_record();
  ASSERT_TRUE(recognize(speech(2)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "error");
  EXPECT_EQ(stored[0].error_message, "语音识别服务未配置或凭证无效，请检查设置。");
  EXPECT_TRUE(journal.has("event recording-status-changed \"idle\""));
}

TEST_F(BatchPipelineTest, CloudFailuresAreRecordedWithSecretsRedactedAndShowTheErrorCard) {
  set_config([](config::AppConfig& c) {
    orvane::test::patch_speech_section(c, {{"provider", "soniox"}, {"soniox", {{"api_key", "key"}}}});
  });
  // Three forms of secret in one message: a key inside a URL, a named key and a bearer token.
  recognizers.cloud_answer =
      fail("服务拒绝 for url (https://api.example.com/v1?key=abc) api_key=sk-12345678 Bearer abcdefgh");
  const std::size_t log_start = CapturedLog::instance().mark();
  ASSERT_TRUE(recognize(speech(2)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // The whole "for url (...)" part disappears, the named key keeps its name and loses its value,
  // and "Bearer" is replaced together with its token.
  EXPECT_EQ(stored[0].error_message, "云端转写失败: 服务拒绝 api_key=[REDACTED] [REDACTED]");
  EXPECT_EQ(stored[0].status, "error");
  EXPECT_FALSE(stored[0].audio_file.empty());
  // The card a failed streaming dictation shows, with the record to retry.
  const std::string message = stored[0].error_message.value_or("");
  // nlohmann::json sorts object keys, so dump() writes errorMessage before recordId whatever the
  // order here.
  const nlohmann::json card = {{"recordId", stored[0].id}, {"errorMessage", message}};
  EXPECT_TRUE(journal.has("notification asr-error " + card.dump())) << ::testing::PrintToString(journal.entries());
  EXPECT_TRUE(journal.has("event asr-error " + nlohmann::json(message).dump()));
  const std::string log = CapturedLog::instance().since(log_start);
  EXPECT_EQ(log.find("sk-12345678"), std::string::npos);
  EXPECT_EQ(log.find("abcdefgh"), std::string::npos);
  EXPECT_EQ(log.find("example.com"), std::string::npos);
  EXPECT_EQ(recognizers.diagnosed, std::vector<std::string>{"soniox: 服务拒绝 api_key=[REDACTED] [REDACTED]"})
      << "the network snapshot is asked for with the redacted failure";
}

// The record and the card say what the service said, whatever status or
// class of failure its words name.
TEST_F(BatchPipelineTest, ACloudFailureReadsInTheServicesOwnWords) {
  set_config([](config::AppConfig& c) {
    orvane::test::patch_speech_section(c, {{"provider", "soniox"}, {"soniox", {{"api_key", "key"}}}});
  });
  // Surrounding whitespace is trimmed, and "api_key: abc123" comes out with an equals sign because
  // redaction rewrites the separator too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  401 Unauthorized: Invalid API key\n", "云端转写失败: 401 Unauthorized: Invalid API key"},
      {"429 Too Many Requests", "云端转写失败: 429 Too Many Requests"},
      {"error trying to connect: Connection refused", "云端转写失败: error trying to connect: Connection refused"},
      {"403 Forbidden: api_key: abc123", "云端转写失败: 403 Forbidden: api_key=[REDACTED]"},
  };
  std::vector<std::string> expected;
  for (const auto& [failure, message] : cases) {
    recognizers.cloud_answer = fail(failure);
    ASSERT_TRUE(recognize(speech(2)));
    expected.push_back(message);
  }
  std::vector<std::string> shown;
  for (const auto& record : records()) shown.push_back(record.error_message.value_or(""));
  // Compared without order, since records() does not list them in the order of the runs.
  EXPECT_THAT(shown, ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(BatchPipelineTest, LocalErrorsAndTimeOutsKeepTheAudio) {
  recognizers.script.answer = [](std::size_t) { return asr::AsrError{"model broke"}; };
  ASSERT_TRUE(recognize(speech(10)));
  // The answer itself is valid, so only its lateness can cause the second error.
  recognizers.script.answer = [](std::size_t) { return asr::AsrFinal{"too late"}; };
  recognizers.script.delay = std::chrono::seconds(61);  // the limit for 10 s of audio is 60 s
  ASSERT_TRUE(recognize(speech(10)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 2u);
  // The newest record comes first, so the time-out from the second run is at index 0.
  EXPECT_EQ(stored[0].error_message, "转写超时，请重试");
  EXPECT_EQ(stored[1].error_message, "model broke");
  EXPECT_TRUE(clipboard.writes().empty());
}

// Model files that are there but fail to load: even a short dictation
// leaves an error record with its audio, and the user sees why.
TEST_F(BatchPipelineTest, ALocalModelThatDoesNotLoadLeavesARecordAndACard) {
  recognizers.open_failure = "Failed to create session: bad model";
  // Set beforehand so that the last check proves the pipeline clears the processing state on this
  // failure.
  recording_state->mark_processing();
  ASSERT_TRUE(recognize(speech(2)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].error_message, "Failed to create session: bad model");
  // This notification carries the bare message, unlike the JSON card with a record id that a cloud
  // failure sends.
  EXPECT_TRUE(journal.has("notification asr-error Failed to create session: bad model"));
  EXPECT_FALSE(recording_state->processing());
}

}  // namespace
}  // namespace orvane::dictation::test
