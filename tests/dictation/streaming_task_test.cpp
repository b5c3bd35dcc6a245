// The streaming task's roads on a scripted session: success through the
// result handler, and the three failure branches (expired login, silent
// microphone, any other failure with its error record and notification).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/runtime/channel.h"
#include "core/runtime/oneshot.h"
#include "dictation/pipeline/dictation_pipeline.h"
#include "dictation/pipeline/streaming_task.h"
#include "dictation_fixture.h"
#include "input/focus_info.h"

namespace orvane::dictation::test {
namespace {

// Feeds a ready-made session outcome to the streaming task and watches what reaches the journal,
// the history and the recording state. Every test starts with processing and streaming both set,
// as after a recording whose session still has to deliver.
class StreamingTaskTest : public DictationTest {
 protected:
  StreamingTaskTest() {
    recording_state->mark_processing();
    recording_state->set_streaming_asr(true);
  }

  void stream(StreamingSessionOutcome outcome) {
    // The outcome sits behind a shared pointer so that copies of the session function refer to the
    // same one; each call hands out a copy of it.
    auto shared = std::make_shared<StreamingSessionOutcome>(std::move(outcome));
    run(run_streaming_asr_task(services, "soniox", [shared]() -> boost::asio::awaitable<StreamingSessionOutcome> {
      co_return *shared;
    }));
  }
  static StreamingSessionOutcome failure(std::string message, std::vector<std::int16_t> audio) {
    return std::unexpected(StreamingSessionError{std::move(message), std::move(audio)});
  }
  // The detail of the last "asr-error" notification.
  nlohmann::json notification_detail() const {
    const auto entries = journal.entries();
    // The search runs backwards because some tests stream several times and want the latest
    // notification. Without one, the result is JSON null.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
      if (entry->starts_with("notification asr-error ")) return nlohmann::json::parse(entry->substr(23));
    return nullptr;
  }
};

// On success the streaming task adds no paste or history logic of its own to check: the effects
// expected here are the result handler's, plus the cleared streaming flag.
TEST_F(StreamingTaskTest, FinalTextGoesThroughTheResultHandler) {
  StreamingSessionResult result;
  result.text = "你好";
  result.trigger_source = "keyboard_presshold";
  result.audio = std::vector<std::int16_t>(48000, 500);
  result.final_wait_ms = 300;
  stream(std::move(result));
  EXPECT_EQ(clipboard.writes().front(), "text 你好");
  EXPECT_FALSE(recording_state->streaming_asr());
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(StreamingTaskTest, FailureBranchesByMessageAndAudio) {
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::int16_t> audio;
    // The expected record is listed apart from the error event because the two can differ: a
    // failure without audio is announced but leaves no record.
    bool auth_expired, microphone, asr_error, record;
  };
  std::vector<std::int16_t> quiet(48000, 9);
  std::vector<std::int16_t> one_loud = quiet;
  // A single sample of magnitude 10, here negative, is enough for the recording not to count as
  // silent; a peak of 9 throughout is not.
  one_loud[100] = -10;
  // Silence is judged only from 48,000 samples, one second, upwards: 47,999 zeros still take the
  // general failure road and are stored. An expired login comes before the other roads, and even
  // two audible seconds then leave no record.
  const Case cases[] = {
      {"expired login", "AUTH_EXPIRED: please sign in", std::vector<std::int16_t>(96000, 300), true, false, false, false},
      {"peak 9 over a second", "connection closed", quiet, false, true, false, false},
      {"one sample of -10", "connection closed", one_loud, false, false, true, true},
      {"under a second of zeros", "connection closed", std::vector<std::int16_t>(47999, 0), false, false, true, true},
      {"no audio", "connection closed", {}, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = records().size();
    // Earlier cases have already filled the journal, so the search below begins at this position.
    const auto start = journal.entries().size();
    stream(failure(c.message, c.audio));
    const auto entries = journal.entries();
    auto seen = [&](std::string_view prefix) {
      return std::any_of(entries.begin() + static_cast<long>(start), entries.end(),
                         [&](const std::string& e) { return e.starts_with(prefix); });
    };
    EXPECT_EQ(seen("event auth-expired"), c.auth_expired);
    EXPECT_EQ(seen("notification microphone-error system"), c.microphone);
    EXPECT_EQ(seen("event asr-error"), c.asr_error);
    EXPECT_EQ(seen("notification asr-error"), c.asr_error);
    // All the roads return the interface to idle when no newer recording or undo is waiting.
    EXPECT_TRUE(seen("event recording-status-changed \"idle\""));
    EXPECT_EQ(records().size(), before + (c.record ? 1 : 0));
    EXPECT_FALSE(recording_state->recording());
  }
}

TEST_F(StreamingTaskTest, ErrorRecordKeepsTheFocusAndTheNotificationNamesIt) {
  recording_state->set_recording_focus(std::make_shared<const input::FocusInfo>(input::FocusInfo{"editor", {}, {}, 42, 7, {}, {}}));
  // Half a second of audible sound is enough for an error record. The address and its token must
  // not reach the record, the notification or the event.
  stream(failure("服务出错 for url (wss://asr.example.com/?token=secret)", std::vector<std::int16_t>(24000, 300)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_TRUE(stored[0].focus_info);
  // The focus stored with the record is the one noted for the recording, set above.
  EXPECT_EQ(stored[0].focus_info->app_name, "editor");
  EXPECT_EQ(stored[0].error_message, "服务出错");
  const auto detail = notification_detail();
  // The notification carries the id of the stored record, which ties the message to the entry that
  // holds the audio.
  EXPECT_EQ(detail["recordId"], stored[0].id);
  EXPECT_EQ(detail["errorMessage"], "服务出错");
  EXPECT_TRUE(journal.has("event asr-error \"服务出错\""));
}

// The session's own message is what the record and the card show, whatever
// status or class of failure it names; only credentials go.
TEST_F(StreamingTaskTest, AFailureReadsInTheSessionsOwnWords) {
  // The first two messages come through untouched, including the status code. In the third only
  // the value after api_key is replaced, and the separator is rewritten from a colon to an equals
  // sign.
  const std::pair<std::string, std::string> cases[] = {
      {"云端转写失败: 401 Unauthorized: Invalid API key", "云端转写失败: 401 Unauthorized: Invalid API key"},
      {"云端转写超时", "云端转写超时"},
      {"云端转写错误: rate limit reached, api_key: abc123", "云端转写错误: rate limit reached, api_key=[REDACTED]"},
  };
  for (const auto& [message, shown] : cases) {
    SCOPED_TRACE(message);
    // Each failure ends the processing and streaming states, so they are set again before the next
    // message.
    recording_state->mark_processing();
    recording_state->set_streaming_asr(true);
    stream(failure(message, std::vector<std::int16_t>(24000, 300)));
    EXPECT_EQ(notification_detail()["errorMessage"], shown);
    EXPECT_TRUE(journal.has("event asr-error " + nlohmann::json(shown).dump()));
  }
  std::vector<std::string> stored;
  for (const auto& record : records()) stored.push_back(record.error_message.value_or(""));
  std::vector<std::string> expected;
  for (const auto& [message, shown] : cases) expected.push_back(shown);
  // Only the set of messages is compared; the order of the records plays no part here.
  EXPECT_THAT(stored, ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(StreamingTaskTest, APendingProtectedRecordIsFinalisedInsteadOfANewOne) {
  const std::string id = stage_protected_record();
  // There is no audio, which on its own would leave no record, as in the table above. The staged
  // record still has to be closed with the error.
  stream(failure("转写失败: 连接中断", {}));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, id);
  EXPECT_EQ(stored[0].status, "error");
  EXPECT_EQ(stored[0].text, "连接中断");
  // The notification points at the staged record, since that is where the error was written.
  EXPECT_EQ(notification_detail()["recordId"], id);
  EXPECT_FALSE(recording_state->has_pending_voice_input_record());
  EXPECT_TRUE(journal.has("event transcription-updated"));
}

TEST_F(StreamingTaskTest, ANewerRecordingOrPendingUndoKeepsTheInterface) {
  // The failure road clears is_recording itself, so a pending undo stands for both here.
  recording_state->try_open_undo_window(recording::UndoSnapshot{});
  // The timer stands for the processing watchdog. An hour is far beyond what the test runs for, so
  // if it is no longer armed, the task has stopped it.
  recording_state->arm_processing_timeout(runtime.spawn(core::runtime::sleep(std::chrono::hours(1))));
  stream(failure("connection closed", std::vector<std::int16_t>(1000, 300)));
  EXPECT_FALSE(journal.has("event recording-status-changed"));
  EXPECT_TRUE(recording_state->streaming_asr());
  EXPECT_FALSE(recording_state->processing_timeout_armed()) << "the watchdog is aborted in every case";

  // An expired login returns to idle even while an undo waits, as long as nothing records.
  stream(failure("AUTH_EXPIRED: x", {}));
  // The check above found no status event after the first failure, so this idle event can only
  // come from the second one.
  EXPECT_TRUE(journal.has("event recording-status-changed \"idle\""));
  EXPECT_TRUE(recording_state->streaming_asr()) << "the final clean-up still respects the undo";
}

// A service without a streaming client (StepFun answers whole recordings
// only): the session refuses it before connecting, and the audio queued so
// far is kept for a retry.
TEST_F(StreamingTaskTest, AServiceWithoutAStreamingClientKeepsTheQueuedAudioForARetry) {
  DictationPipeline pipeline(services);
  // Everything is queued before the pipeline runs: two chunks and the stop signal. The session
  // therefore finds the complete recording waiting when it refuses the provider.
  auto [chunk_sender, chunks] = core::runtime::unbounded_channel<audio::AudioChunk>();
  auto [stop_sender, stop] = core::runtime::oneshot<recording::StreamStopSignal>();
  recording::StreamingAsrInput input{{}, std::move(chunks), std::move(stop)};
  input.config.provider_id = "stepfun";
  ASSERT_TRUE(chunk_sender.try_send(std::vector<std::int16_t>(4800, 300)));
  ASSERT_TRUE(chunk_sender.try_send(std::vector<std::int16_t>(4800, 300)));
  ASSERT_TRUE(std::move(stop_sender).send(recording::StreamStopSignal{}));
  run(pipeline.run_streaming_asr_task(std::move(input)));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // Two chunks of 4,800 samples are 9,600, which is 200 ms at 48 kHz; a smaller value would mean
  // that queued audio was lost.
  EXPECT_EQ(stored[0].duration_ms, 200u);
  EXPECT_EQ(stored[0].error_message, "Unsupported cloud ASR provider: stepfun");
  EXPECT_TRUE(journal.has("event asr-error"));
}

}  // namespace
}  // namespace orvane::dictation::test
