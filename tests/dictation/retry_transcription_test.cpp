// Retrying a stored dictation: admission, loading the record and its audio
// (only from "recordings"), recognition with today's settings, and what is
// written back on success and on failure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio/pcm/wav.h"
#include "dictation/retry/retry_transcription.h"
#include "dictation_fixture.h"
#include "history/error_records.h"
#include "history/voice_input_commit.h"
#include "support/speech_section.h"

namespace orvane::dictation::test {
namespace {

// Each test stores a record with its audio through the history functions, runs the retry task on
// its id and reads the record back. The helpers keep the stored sample rate explicit because
// recognition works at 48 kHz.
class RetryTest : public DictationTest {
 protected:
  // A stored record with a WAV of `samples` at `rate`, and the given status.
  std::string store(const std::vector<std::int16_t>& samples, std::uint32_t rate, std::string status = "error") {
    history::TranscriptionSaveRequest request;
    request.text = "old text";
    request.audio = audio::write_wav_i16(samples, rate);
    auto record = history::append_transcription_record(dir.path() / core::kConfigDirName, std::move(request));
    EXPECT_TRUE(record.has_value()) << record.error();
    // The append is given only text and audio; status and provider are set by this second step.
    // The provider is deliberately not the one configured for the retries, so a rewritten value
    // can be told from a leftover.
    history::CommitUpdate update;
    update.text = "old text";
    update.status = std::move(status);
    update.asr_provider = "soniox";
    EXPECT_TRUE(history::update_transcription_record(update, record->id));
    return record->id;
  }
  Result<void> retry(std::string id) { return run_for(retry_transcription_task(services, std::move(id))); }
  // An unknown id gives a default record, which shows up as mismatched fields in the caller's
  // checks.
  history::TranscriptionRecord stored(const std::string& id) {
    for (auto& record : records())
      if (record.id == id) return record;
    return {};
  }
  static std::vector<std::int16_t> speech(double seconds, std::uint32_t rate) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate), 400);
  }
};

TEST_F(RetryTest, RecognisesTheStoredAudioWithTodaysSettings) {
  set_config([](config::AppConfig& c) { c.remove_trailing_period = true; });
  recognizers.script.answer = [](std::size_t) { return asr::AsrFinal{"重新识别。"}; };
  const std::string id = store(speech(2, 16000), 16000);
  ASSERT_TRUE(retry(id));
  // Two seconds at 16 kHz are 32,000 samples; brought to 48 kHz they become 96,000, delivered in a
  // single chunk.
  EXPECT_EQ(recognizers.chunk_sizes, std::vector<std::size_t>{96000}) << "resampled to 48 kHz";
  const auto record = stored(id);
  EXPECT_EQ(record.status, "success");
  EXPECT_EQ(record.text, "重新识别");
  EXPECT_EQ(record.original_text, "重新识别。");
  // The record was stored with \"soniox\"; the retry replaces that with the provider that did the
  // work this time.
  EXPECT_EQ(record.asr_provider, "local");
  EXPECT_EQ(record.asr_model, "sensevoice");
  EXPECT_EQ(record.error_message, std::nullopt);
  EXPECT_TRUE(journal.has("event transcription-updated"));
  EXPECT_TRUE(clipboard.writes().empty()) << "a retry never pastes";
  EXPECT_EQ(recording_state->history_jobs_in_flight(), 0u);

  // A blank answer is a result, not a failure: it overwrites the text that the first retry had
  // just stored successfully.
  recognizers.script.answer = [](std::size_t) { return asr::AsrFinal{" "}; };
  ASSERT_TRUE(retry(id));
  EXPECT_EQ(stored(id).status, "empty");
  EXPECT_EQ(stored(id).text, history::kNoTextNotice);
}

TEST_F(RetryTest, RefusalsAndLoadFailuresLeaveTheHistoryAlone) {
  {
    // Maintenance is held until the end of this block, and the retry has to be refused before it
    // counts as a history job.
    auto maintenance = recording_state->begin_recording_maintenance();
    ASSERT_TRUE(maintenance.has_value());
    EXPECT_EQ(retry("x").error(), "历史清理进行中，请稍后重试");
    EXPECT_EQ(recording_state->history_jobs_in_flight(), 0u);
  }

  // This has to come before the first store(), which creates the transcriptions file; afterwards
  // an unknown id gives the other error below.
  EXPECT_EQ(retry("x").error(), "Transcriptions file not found");
  (void)store(speech(1, 48000), 48000);
  EXPECT_EQ(retry("nope").error(), "Record not found: nope");
  EXPECT_FALSE(journal.has("notification"));
}

// Only audio under "recordings" is read; a stored path cannot reach other files.
TEST_F(RetryTest, AudioOutsideTheRecordingsFolderIsRefused) {
  const std::string id = store(speech(1, 48000), 48000);
  const auto config_dir = dir.path() / core::kConfigDirName;
  std::filesystem::create_directories(config_dir / "recordings");
  // The third path begins with \"recordings/\" and climbs out again, so comparing the start of the
  // string would not be enough to refuse it.
  for (const std::string audio_file : {"config.json", "../outside.wav", "recordings/../config.json", "/etc/hostname"}) {
    SCOPED_TRACE(audio_file);
    // The path is written straight into the stored file. The local variable hides the fixture's
    // store() helper inside this loop.
    auto store = history::parse_transcription_store(history::transcriptions_path(config_dir));
    store->records[0].audio_file = audio_file;
    ASSERT_TRUE(history::write_transcriptions_atomic(history::transcriptions_path(config_dir), *store));
    EXPECT_EQ(retry(id).error(), "Audio file is outside the recordings folder: " + audio_file);
  }
  auto store = history::parse_transcription_store(history::transcriptions_path(config_dir));
  // A path inside the folder passes the location check and fails later, with a different message,
  // because the file does not exist.
  store->records[0].audio_file = "recordings/gone.wav";
  ASSERT_TRUE(history::write_transcriptions_atomic(history::transcriptions_path(config_dir), *store));
  EXPECT_EQ(retry(id).error(), "Audio file not found: recordings/gone.wav");
  // The count covers every attempt in this test: neither a refused path nor a missing file gets as
  // far as opening a recogniser.
  EXPECT_EQ(recognizers.opened.load(), 0);
}

TEST_F(RetryTest, SilenceIsJudgedOnTheStoredSamples) {
  // The limit applies to the samples as stored, before resampling. These 32,000 zeros would be
  // 96,000 at 48 kHz, yet they are still sent to recognition, while 48,000 stored zeros count as
  // silence.
  const std::string two_seconds = store(std::vector<std::int16_t>(32000, 0), 16000);
  ASSERT_TRUE(retry(two_seconds));
  EXPECT_EQ(recognizers.opened.load(), 1) << "32,000 samples are not silent";

  const std::string three_seconds = store(std::vector<std::int16_t>(48000, 0), 16000);
  // The record already had an error, so the new failure is written into it and the call itself
  // reports success.
  ASSERT_TRUE(retry(three_seconds));
  // The count is unchanged from the first retry: silent audio ends the retry before a recogniser
  // is opened.
  EXPECT_EQ(recognizers.opened.load(), 1);
  EXPECT_TRUE(journal.has("notification microphone-error -"));
  const auto record = stored(three_seconds);
  EXPECT_EQ(record.status, "error");
  EXPECT_EQ(record.text, "转写失败: 录音中没有检测到麦克风声音，请检查输入设备后重新录音。");
  // No service was asked this time, so the provider stored earlier is removed.
  EXPECT_EQ(record.asr_provider, std::nullopt);
}

TEST_F(RetryTest, AFailedRetryKeepsASuccessfulRecord) {
  recognizers.script.answer = [](std::size_t) { return asr::AsrError{"decoder broke"}; };
  const std::string id = store(speech(1, 48000), 48000, "success");
  // With a successful record there is nothing to write the failure into without losing good text,
  // so the error goes back to the caller.
  EXPECT_EQ(retry(id).error(), "decoder broke");
  const auto record = stored(id);
  EXPECT_EQ(record.status, "success");
  EXPECT_EQ(record.text, "old text");
  EXPECT_FALSE(journal.has("event transcription-updated"));
  const auto entries = journal.entries();
  const auto notified = std::find_if(entries.begin(), entries.end(),
                                     [](const std::string& e) { return e.starts_with("notification asr-error "); });
  ASSERT_NE(notified, entries.end());
  // The prefix \"notification asr-error \" is 23 characters long; the JSON detail starts right
  // after it.
  const auto detail = nlohmann::json::parse(notified->substr(23));
  // The id is empty because no record holds this error.
  EXPECT_EQ(detail["recordId"], "");
  EXPECT_EQ(detail["errorMessage"], "decoder broke");
}

TEST_F(RetryTest, CloudProvidersNeedTheirKeysAndTheirErrorsAreRedacted) {
  const std::string id = store(speech(1, 48000), 48000);
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"provider", "aliyun_qwen"}}); });
  ASSERT_TRUE(retry(id));
  EXPECT_EQ(stored(id).error_message, "阿里云 API Key 未配置");
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"provider", "mimo"}}); });
  ASSERT_TRUE(retry(id));
  EXPECT_EQ(stored(id).error_message, "小米 MiMo API Key 未配置");
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"provider", "aliyun_qwen"}}); });

  // Only the key is added here; the provider chosen by the previous change stays in force.
  set_config([](config::AppConfig& c) { orvane::test::patch_speech_section(c, {{"aliyun", {{"api_key", "key"}}}}); });
  recognizers.cloud_answer = fail("quota exceeded for url (https://dashscope.example.com/?api_key=abc)");
  ASSERT_TRUE(retry(id));
  // The whole \"for url (...)\" part is cut from the message, and the key in the address goes with
  // it.
  EXPECT_EQ(stored(id).error_message, "quota exceeded");
  // The two retries without a key stopped before any request, so only this last one reached the
  // cloud fake.
  EXPECT_EQ(recognizers.cloud_calls.load(), 1);
}

}  // namespace
}  // namespace orvane::dictation::test
