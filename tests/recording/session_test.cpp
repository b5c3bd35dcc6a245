/*
 * Drives whole recordings through the start, stop and cancel requests on a virtual clock with a
 * fake audio host and a scripted pipeline, then checks what a user or the history would see:
 * emitted events, status, stored records and log lines. A request only sets work going, so the
 * tests run the runtime until it is idle or advance its clock before they look. Tables make a new
 * RecordingHarness for each case so that no state carries over, while single scenarios use the
 * fixture. Audio is counted at 48 kHz, so 48000 samples are one second.
 */
#include "history/store.h"
#include "recording/session/session_helpers.h"
#include "recording/session/session_start.h"
#include "recording/session_types.h"
#include "recording_fixture.h"
#include "support/speech_section.h"

namespace orvane::recording::test {
namespace {

using Source = RecordingRequestSource;

// The values follow twice the seconds plus 30, but at least 60: 15 s gives exactly 60, 16 s gives
// 62 and 300 s gives 630.
TEST(ProcessingTimeout, GrowsWithTheAudioBeyondFifteenSeconds) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 60}, {15, 60}, {16, 62}, {100, 230}, {300, 630}};
  for (auto [seconds, timeout] : cases) EXPECT_EQ(processing_timeout_secs(seconds), timeout) << seconds;
}

// Both measures must reach 500 ms: the time the session was held and the length of the samples.
// 23999 samples are 499.98 ms, cut to 499 and dropped although the session lasted a second; a full
// second of samples is dropped when the session was held for 400 ms.
TEST(ShortRecordings, UnderHalfASecondAreDroppedWithoutRecognition) {
  struct Case {
    std::size_t samples;
    std::chrono::milliseconds held;
    bool kept;
    std::string_view line;
  };
  const Case cases[] = {
      {23999, 1000ms, false, "Discarding short recording: session=1000ms, samples=499ms"},
      {24000, 1000ms, true, ""},
      {48000, 400ms, false, "Discarding short recording: session=400ms, samples=1000ms"},
  };
  for (const auto& c : cases) {
    RecordingHarness f;
    f.record(c.samples, c.held);
    EXPECT_EQ(f.pipeline.batch_runs.size(), c.kept ? 1u : 0u) << c.samples;
    // Event payloads are JSON, so a string status carries its own quotation marks.
    EXPECT_EQ(f.last_status(), c.kept ? "\"processing\"" : "\"idle\"") << c.samples;
    EXPECT_EQ(f.recording_state->processing(), c.kept) << c.samples;
    if (!c.line.empty()) {
      EXPECT_TRUE(f.logged(c.line)) << c.samples;
    }
    if (c.kept) {
      EXPECT_EQ(f.pipeline.batch_runs.front(), c.samples);
    }
  }
}

// 240,000 samples are exactly five seconds. The session is held for six in each case, so the
// sample count and the trigger source decide the outcome.
TEST(ProtectedRecord, WrittenFromFiveSecondsOfDictation) {
  struct Case {
    std::size_t samples;
    std::string trigger_source;
    bool protected_record;
  };
  const Case cases[] = {
      {239'999, "keyboard_toggle", false},
      {240'000, "keyboard_toggle", true},
      {240'000, "keyboard_toggle_assistant", false},
  };
  for (const auto& c : cases) {
    RecordingHarness f;
    f.neighbours.assistant_model = true;
    // A run that does not finish keeps the session in processing, where the pending record and the
    // kept audio can still be inspected.
    f.pipeline.hang = true;
    f.record(c.samples, 6000ms, c.trigger_source);
    EXPECT_EQ(f.payloads_of("transcription-added").size(), c.protected_record ? 1u : 0u) << c.samples;
    EXPECT_EQ(f.recording_state->has_pending_voice_input_record(), c.protected_record) << c.samples;
    EXPECT_EQ(f.recording_state->captured_samples().size(), is_assistant_trigger_source(c.trigger_source) ? 0u : c.samples)
        << "dictations keep their audio for a timeout or a cancel";
  }
}

// Three seconds of audio give the 60 s minimum, so the session is still processing at 59 s. The
// audio is too short for a protected record, so the timeout adds the error record itself.
TEST_F(RecordingFixture, AHungShortDictationTimesOutIntoANewErrorRecord) {
  pipeline.hang = true;
  record(3 * 48000, 3000ms);
  runtime.advance(59s);
  EXPECT_TRUE(recording_state->processing());
  runtime.advance(1s);
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(payloads_of("asr-error"), std::vector<std::string>{"\"转写处理超时，录音已保存，可重试\""});
  EXPECT_EQ(last_status(), "\"idle\"");
  auto records = stored_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, "error");
  EXPECT_EQ(payloads_of("transcription-added").size(), 1u);
}

// Ten seconds would give 50 s, which the minimum raises to 60. The protected record already
// exists, so the timeout updates it and the history still holds a single record.
TEST_F(RecordingFixture, AHungLongDictationTurnsItsProtectedRecordIntoAnError) {
  pipeline.hang = true;
  record(10 * 48000, 10000ms);
  runtime.advance(60s);
  EXPECT_FALSE(recording_state->processing());
  auto records = stored_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, "error");
  EXPECT_EQ(records[0].text, "转写处理超时，录音已保存，可重试") << "the history's prefix rule: no failure prefix";
  EXPECT_EQ(records[0].error_message, "转写处理超时，录音已保存，可重试");
  EXPECT_EQ(payloads_of("transcription-updated").size(), 1u);
}

TEST_F(RecordingFixture, ARecordingStillRunningAfterFiveMinutesIsStopped) {
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  // One second of audio keeps the stopped recording above the short-recording limit; without it no
  // batch run would follow.
  feed(48000);
  runtime.advance(299s);
  EXPECT_TRUE(recording_state->recording());
  EXPECT_TRUE(payloads_of("recording-limit-reached").empty());
  runtime.advance(1s);
  runtime.run_until_idle();
  EXPECT_FALSE(recording_state->recording());
  EXPECT_EQ(payloads_of("recording-limit-reached").size(), 1u);
  EXPECT_TRUE(logged("[Timeout] Stop request accepted"));
  EXPECT_EQ(pipeline.batch_runs.size(), 1u);
}

TEST_F(RecordingFixture, AFailedCaptureStartUndoesTheSessionAndTellsTheUser) {
  // The request is accepted because the capture starts later, in a task; the device can therefore
  // vanish between this line and run_until_idle.
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  host->set_default_input(std::nullopt);  // gone between the gateway's check and the capture start
  runtime.run_until_idle();
  EXPECT_EQ(payloads_of("recording-error"), std::vector<std::string>{"\"录音启动失败: No input device available\""});
  EXPECT_FALSE(recording_state->recording());
  EXPECT_EQ(recording_state->recording_mode(), RecordingMode::none);
  EXPECT_FALSE(recording_state->session());
  EXPECT_EQ(last_status(), "\"idle\"");
  EXPECT_EQ(ui.shown_cards(), std::vector<std::string>{"device-error"});
}

// No audio is fed, so the timeout comes from the session's length. 16001 ms count as 17 seconds,
// rounded up, and twice 17 plus 30 is the 64 s in the log.
TEST_F(RecordingFixture, AStreamingStopSignalsTheRecognitionTaskWithItsTriggerSource) {
  state->config->with([](config::AppConfig& c) {
    orvane::test::patch_speech_section(c, {{"provider", "soniox"}, {"soniox", {{"api_key", "key"}}}});
  });
  // Set before the start, since the stop signal is expected to carry this source on to the
  // recognition task.
  recording_state->set_last_trigger_source("mouse_toggle");
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  EXPECT_TRUE(recording_state->streaming_asr());
  EXPECT_EQ(pipeline.streaming_provider, "soniox");
  runtime.advance(16001ms);
  ASSERT_TRUE(request_stop_recording(app, Source::Hook));
  runtime.run_until_idle();
  EXPECT_EQ(pipeline.stop_reason, "mouse_toggle");
  EXPECT_TRUE(logged("Streaming processing timeout set to 64s for session Some(16001)ms / 0 samples"));
  EXPECT_EQ(last_status(), "\"processing\"");
}

// The stop and the cancel end a Bluetooth microphone's capture thread from
// their tasks; waiting for that thread there would break the thread rules.
TEST(BluetoothMicrophone, IsReleasedAtEveryEndOfARecordingAndTheDictationGoesOn) {
  // The three ends take different paths, yet each must release the capture thread. Only the batch
  // stop leads to a batch run; the streaming stop hands its trigger source to the streaming task
  // instead.
  enum class End { batch_stop, streaming_stop, cancel };
  for (End end : {End::batch_stop, End::streaming_stop, End::cancel}) {
    SCOPED_TRACE(static_cast<int>(end));
    RecordingHarness f;
    f.host->add_input(audio::FakeInput{audio::fake_endpoint("bt", "Headset", audio::InterfaceKind::Bluetooth),
                                       audio::InputConfig{1, 48000, audio::SampleFormat::I16}});
    f.host->remove_input("mic");  // the automatic choice passes a Bluetooth microphone over
    f.host->set_default_input("bt");
    f.recording_state->set_last_trigger_source("keyboard_toggle");
    if (end == End::streaming_stop) {
      f.state->config->with([](config::AppConfig& c) {
        orvane::test::patch_speech_section(c, {{"provider", "soniox"}, {"soniox", {{"api_key", "key"}}}});
      });
    }
    ASSERT_TRUE(request_start_recording(f.app, RecordingMode::toggle, Source::Hook));
    f.runtime.run_until_idle();
    // One second of audio from the headset, matched by the clock step below, so that the batch
    // stop is not dropped as a short recording.
    f.host->feed_samples("bt", audio::SampleFormat::I16, std::vector<std::int16_t>(48000, 3000));
    f.runtime.advance(1000ms);
    if (end == End::cancel) {
      ASSERT_TRUE(handle_esc_cancel(f.app));
    } else {
      ASSERT_TRUE(request_stop_recording(f.app, Source::Hook));
    }
    f.runtime.run_until_idle();
    EXPECT_TRUE(f.logged("[Audio] Bluetooth: releasing AudioThread for HFP→A2DP switch"));
    EXPECT_FALSE(f.audio_thread->has_value()) << "the next start makes a new thread";
    EXPECT_EQ(f.pipeline.batch_runs.size(), end == End::batch_stop ? 1u : 0u);
    if (end == End::streaming_stop) {
      EXPECT_EQ(f.pipeline.stop_reason, "keyboard_toggle");
    }
  }
}

// The custom provider's model is blank once trimmed, so the list is searched: its empty entry is
// skipped and " x " is trimmed to "x". The other two providers have fixed names.
TEST(AsrModelName, FollowsTheProvider) {
  config::AppConfig config;
  orvane::test::patch_speech_section(config, nlohmann::json::parse(R"({"provider": "custom_asr_provider_a",
    "custom_providers": [{"id": "custom_asr_provider_a", "name": "A", "enabled": true, "endpoint": "e", "api_key": "k",
                          "model": " ", "models": ["", " x "]}]})"));
  EXPECT_EQ(current_asr_model_name(config).model, "x");
  orvane::test::patch_speech_section(config, {{"provider", "orvane_member"}});
  EXPECT_EQ(current_asr_model_name(config).model, "orvane-asr");
  orvane::test::patch_speech_section(config, {{"provider", "local"}});
  EXPECT_EQ(current_asr_model_name(config).model, "sensevoice");
}

}  // namespace
}  // namespace orvane::recording::test
