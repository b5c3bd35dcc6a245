/*
 * Follows a dictation from the start request through a cancel to its outcome: a stored cancelled
 * record, resumed recognition, or nothing at all. Tests drive the recording session on a runtime
 * whose clock they advance by hand, then look at the recording state, the statuses and events sent
 * to the UI, and the stored records. A cancel with audio opens a three-second undo window, and how
 * that window ends decides what is kept. A second fixture runs the real streaming session against
 * a silent speech service. The last tests cover UI start and stop and the text rules.
 */
#include <algorithm>

#include "core/runtime/time.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "recording/gateway/start_gateway.h"
#include "recording/recording_commands.h"
#include "recording/session/cancel_recording.h"
#include "recording/session/undo_window.h"
#include "recording/streaming/streaming_session.h"
#include "recording_fixture.h"
#include "support/speech_section.h"

namespace orvane::recording::test {
namespace {

using Source = RecordingRequestSource;

// Adds to the recording fixture what each cancel test needs: running a session coroutine to
// completion and bringing a dictation to the point where it holds audio.
struct CancelFixture : RecordingFixture {
  // Runs a task of the recording session to its end on the test thread.
  template <class T>
  T finish(boost::asio::awaitable<T> task) {
    // The task has to complete within run_until_idle, since the result is taken from the join
    // right after it. One that waits for a later time needs the clock advanced by the test
    // instead.
    auto handle = runtime.spawn(std::move(task));
    runtime.run_until_idle();
    auto joined = std::move(handle).join();
    EXPECT_TRUE(joined);
    if constexpr (!std::is_void_v<T>) return std::move(*joined);
  }

  void start_dictation(std::size_t samples, std::string_view trigger_source = "keyboard_toggle") {
    // Set before the start request, because the source decides how a later cancel behaves: an
    // assistant source gets no undo window. It also has to survive an undo.
    recording_state->set_last_trigger_source(std::string(trigger_source));
    ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
    runtime.run_until_idle();
    feed(samples);
    // 48000 samples make one second of audio, so the clock moves on by the length most callers
    // feed.
    runtime.advance(1000ms);
  }
};

TEST_F(CancelFixture, CancelWhileRecordingOpensTheUndoWindowThenStoresACancelledRecord) {
  start_dictation(48000);
  finish(cancel_recording_internal(app));
  EXPECT_FALSE(recording_state->recording());
  // Statuses are compared in their JSON form, hence the inner quotes.
  EXPECT_EQ(last_status(), "\"cancelled\"");
  ASSERT_TRUE(recording_state->undo_window_open());
  EXPECT_EQ(recording_state->undo_snapshot()->samples.size(), 48000u);
  EXPECT_EQ(ui.passthrough_settings.back(), false) << "the undo button takes clicks";

  // Stops one millisecond short of the 3000 ms window, so the next step of 1 ms pins the exact
  // moment of expiry.
  runtime.advance(2999ms);
  EXPECT_TRUE(stored_records().empty());
  runtime.advance(1ms);
  runtime.run_until_idle();
  auto records = stored_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, "cancelled");
  EXPECT_EQ(records[0].text, "已取消");
  // The cancelled input is announced once as added and then once as updated, so the UI does not
  // get two entries for it.
  EXPECT_EQ(payloads_of("transcription-added").size(), 1u);
  EXPECT_EQ(payloads_of("transcription-updated").size(), 1u);
  EXPECT_EQ(last_status(), "\"idle\"");
}

TEST_F(CancelFixture, UndoInsideTheWindowResumesRecognitionAndWritesNoCancelledRecord) {
  start_dictation(48000);
  finish(cancel_recording_internal(app));
  // The last millisecond in which an undo is still accepted.
  runtime.advance(2999ms);
  Result<void> undone = finish(undo_cancel_task(app));
  ASSERT_TRUE(undone) << undone.error();
  // A single batch run over all 48000 samples: the undo sends the snapshot through recognition
  // instead of reopening the microphone.
  EXPECT_EQ(pipeline.batch_runs, std::vector<std::size_t>{48000});
  EXPECT_EQ(pipeline.last_trigger_source, "keyboard_toggle");
  // Goes well past the original expiry, to show that the undo also stopped the window from storing
  // its record.
  runtime.advance(10s);
  runtime.run_until_idle();
  EXPECT_TRUE(stored_records().empty());
  EXPECT_TRUE(payloads_of("transcription-added").empty());
  const auto sent = statuses();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "\"processing\""), sent.end());
}

TEST_F(CancelFixture, UndoAfterTheWindowOrTwiceIsRefused) {
  start_dictation(48000);
  finish(cancel_recording_internal(app));
  // The expiry runs first here, so the undo finds no snapshot left to claim.
  runtime.advance(3s);
  runtime.run_until_idle();
  Result<void> late = finish(undo_cancel_task(app));
  EXPECT_EQ(late, fail("撤回已失效"));
  EXPECT_EQ(stored_records().size(), 1u) << "the expiry has stored the cancelled input";
}

TEST_F(CancelFixture, UndoWhileANewRecordingRunsStoresTheSnapshotInstead) {
  start_dictation(48000);
  finish(cancel_recording_internal(app));
  // An empty result means the recording was accepted. Taking the state directly, without the start
  // request, leaves the undo window open, so the undo itself meets the running recording.
  EXPECT_EQ(recording_state->try_begin_recording(), std::nullopt);
  EXPECT_EQ(finish(undo_cancel_task(app)), fail("撤回已失效"));
  // The refused undo must not lose the input: the snapshot is stored and the window closed in the
  // same call.
  EXPECT_EQ(stored_records().size(), 1u);
  EXPECT_FALSE(recording_state->undo_window_open());
}

TEST_F(CancelFixture, ANewRecordingDuringTheWindowStoresTheCancelledInputAtOnce) {
  start_dictation(48000);
  finish(cancel_recording_internal(app));
  runtime.advance(400ms);
  // Goes through the real start path, which closes the window and stores the snapshot only 400 ms
  // in, without waiting for the expiry.
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  EXPECT_EQ(stored_records().size(), 1u);
  auto idle_count = [&] {
    const auto sent = statuses();
    return std::count(sent.begin(), sent.end(), "\"idle\"");
  };
  // Counted after the new recording has begun. A normal expiry sends "idle", which would now hide
  // the running recording in the UI, so the number must not grow.
  const auto idle_before = idle_count();
  runtime.advance(3s);
  runtime.run_until_idle();
  EXPECT_EQ(idle_count(), idle_before)
      << "the expiry task never ran its body";
}

// Once the assistant's answer is being delivered, the outcome is the
// delivery's: an Escape, or a cancel that was already on its way, changes
// nothing; before that, the cancel claims the answer so it is never pasted.
TEST_F(CancelFixture, AnEscapeDuringTheAssistantsDeliveryChangesNothing) {
  // Builds the delivery stage by hand: an assistant run in processing, with a pending record whose
  // answer has been claimed for delivery. The claim is what makes both kinds of cancel step back.
  recording_state->mark_processing();
  recording_state->set_processing_trigger_source("keyboard_presshold_assistant");
  recording_state->set_pending_assistant_record_id("record-1");
  ASSERT_TRUE(recording_state->try_claim_answer_delivery());
  EXPECT_FALSE(handle_esc_cancel(app)) << "the Escape stays the focused field's";
  finish(cancel_recording_internal(app));
  EXPECT_TRUE(recording_state->processing());
  EXPECT_EQ(recording_state->pending_assistant_record_id(), "record-1");
  EXPECT_TRUE(neighbours.agent_cancels.empty());

  // Opens the answer again, so it is no longer claimed for delivery. The same Escape is now
  // handled, and the cancel takes the claim.
  recording_state->open_assistant_answer();
  EXPECT_TRUE(handle_esc_cancel(app));
  // The Escape handler returns before the cancel has run; its work is done here.
  runtime.run_until_idle();
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(recording_state->assistant_answer_claim(), AssistantAnswerClaim::cancelled)
      << "a delivery after this finds the answer cancelled";
}

TEST_F(CancelFixture, CancelWhileProcessingKeepsTheAudioForUndo) {
  // Recognition never returns, which holds the dictation in processing until the cancel comes.
  pipeline.hang = true;
  record(48000, 1000ms);
  ASSERT_TRUE(recording_state->processing());
  finish(cancel_recording_internal(app));
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(last_status(), "\"cancelled\"");
  // A timeout left armed could act on a dictation that is already cancelled.
  EXPECT_FALSE(recording_state->processing_timeout_armed());
  runtime.advance(3s);
  runtime.run_until_idle();
  auto records = stored_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, "cancelled");
}

TEST_F(CancelFixture, CancelWhileProcessingALongDictationCancelsItsProtectedRecord) {
  pipeline.hang = true;
  // Six seconds, 288000 samples, is above the five-second limit, so a record was already staged
  // and announced at the stop. The cancel has to change that record instead of adding one.
  record(6 * 48000, 6000ms);
  ASSERT_EQ(payloads_of("transcription-added").size(), 1u);
  finish(cancel_recording_internal(app));
  runtime.advance(3s);
  runtime.run_until_idle();
  EXPECT_EQ(payloads_of("transcription-added").size(), 1u) << "no second record";
  auto records = stored_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, "cancelled");
}

// A speech service that takes every sample and never answers.
class UnansweringStream final : public asr::AsrStream {
 public:
  explicit UnansweringStream(std::shared_ptr<std::atomic<std::size_t>> received) : received_(std::move(received)) {}
  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    *received_ += samples.size();
    co_return Result<void>{};
  }
  boost::asio::awaitable<Result<void>> finish_audio() override { co_return Result<void>{}; }
  boost::asio::awaitable<asr::AsrOutcome> receive_final_text() override {
    // An hour on the runtime's clock, far beyond what the tests advance, so the error after it is
    // not reached.
    co_await core::runtime::sleep(1h);
    co_return asr::AsrError{"never"};
  }
  boost::asio::awaitable<Result<void>> close() override { co_return Result<void>{}; }

 private:
  std::shared_ptr<std::atomic<std::size_t>> received_;
};

// The counter is taken by value: a coroutine keeps its parameters in its frame, while a reference
// could dangle by the time the body runs.
boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_unanswering(
    std::shared_ptr<std::atomic<std::size_t>> received) {
  // Converted to the base pointer first, which the Result in the return type then wraps.
  co_return std::unique_ptr<asr::AsrStream>(std::make_unique<UnansweringStream>(std::move(received)));
}

// Gives the pipeline hook a coroutine without a result. Input and context are parameters held by
// value, so they live as long as the session does, whatever happens to the lambda that made the
// call.
boost::asio::awaitable<void> run_session(StreamingAsrInput input, StreamingSessionContext context) {
  (void)co_await run_streaming_asr_session(std::move(input), std::move(context));
}

// Streamed recordings with Volcengine selected: the real streaming session
// forwards the captured audio to a service that never answers, so the
// dictation stays in processing after the stop.
struct StreamedCancelFixture : CancelFixture {
  StreamedCancelFixture() {
    // The provider has to be in the configuration before a recording starts; record_streamed
    // checks that the start really chose streaming.
    state->config->with([](config::AppConfig& c) {
      orvane::test::patch_speech_section(c, {{"provider", "volcengine"}, {"volcengine", {{"api_key", "key"}}}});
    });
    pipeline.streaming_session = [this](StreamingAsrInput input) {
      StreamingSessionContext context{.snapshot = recording_state->captured_samples_sink(),
                                      .connect = [this](const StreamingAsrConfig&) { return open_unanswering(sent); }};
      return run_session(std::move(input), std::move(context));
    };
  }

  // Records `seconds` of speech, fed a second at a time, then stops.
  void record_streamed(int seconds) {
    recording_state->set_last_trigger_source("keyboard_toggle");
    ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
    runtime.run_until_idle();
    ASSERT_TRUE(recording_state->streaming_asr());
    // Audio and clock move together, one second at a time, so the session can forward each part as
    // in a live recording.
    for (int second = 0; second < seconds; ++second) {
      feed(48000);
      runtime.advance(1s);
    }
    // The capture thread hands its chunks over on its own thread.
    const std::size_t recorded = static_cast<std::size_t>(seconds) * 48000;
    // The capture thread runs in real time and the session on the test clock, so each round moves
    // both. At most 5000 rounds of 1 ms bound the wait, and the assertion below catches a
    // shortfall. Stopping earlier could cut off chunks still under way.
    for (int i = 0; i < 5000 && recording_state->captured_samples().size() < recorded; ++i) {
      runtime.advance(10ms);
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(recording_state->captured_samples().size(), recorded);
    ASSERT_TRUE(request_stop_recording(app, Source::Hook));
    runtime.run_until_idle();
    runtime.advance(20ms);  // the session's flush
  }

  // The "processing" record staged beside its audio at the stop, if any.
  std::optional<history::TranscriptionRecord> protected_record() const {
    // Follows the pending id to the recovery file and reads the record from it. No pending id or
    // no readable file gives an empty result, which is what short recordings expect.
    auto id = recording_state->pending_voice_input_record_id();
    if (!id) return std::nullopt;
    auto staged = history::read_voice_input_recovery(*history::voice_input_recovery_path(*core::app_config_dir(), *id));
    if (!staged) return std::nullopt;
    return staged->record;
  }

  std::shared_ptr<std::atomic<std::size_t>> sent = std::make_shared<std::atomic<std::size_t>>(0);
};

TEST_F(StreamedCancelFixture, ATwoMinuteRecordingKeepsItsAudioInTheProtectedRecordAndOffersItForUndo) {
  record_streamed(120);
  // The service gets 16000 samples a second, a third of the 48000 captured: 1920000 for the two
  // minutes.
  EXPECT_EQ(sent->load(), 120u * 16000) << "every second reached the service";
  EXPECT_EQ(last_status(), "\"processing\"");
  auto record = protected_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, "processing");
  EXPECT_EQ(record->duration_ms, 120000u);
  // The audio file keeps the captured rate at two bytes a sample: 120 * 48000 * 2 = 11520000
  // bytes, plus 44. The lower rate sent to the service does not reach the disk.
  EXPECT_EQ(std::filesystem::file_size(*core::app_config_dir() / record->audio_file), 44u + 120u * 48000 * 2);
  EXPECT_EQ(payloads_of("transcription-added").size(), 1u);

  finish(cancel_recording_internal(app));
  EXPECT_EQ(last_status(), "\"cancelled\"");
  ASSERT_TRUE(recording_state->undo_window_open());
  EXPECT_EQ(recording_state->undo_snapshot()->samples.size(), 120u * 48000);
  Result<void> undone = finish(undo_cancel_task(app));
  ASSERT_TRUE(undone) << undone.error();
  // The undo works from the local 5760000 samples, so it does not depend on the stream that never
  // answered.
  EXPECT_EQ(pipeline.batch_runs, std::vector<std::size_t>{120u * 48000}) << "recognition resumes with all of it";
}

TEST_F(StreamedCancelFixture, TheProtectedRecordStartsAtFiveSeconds) {
  record_streamed(4);
  EXPECT_FALSE(protected_record());
  EXPECT_TRUE(payloads_of("transcription-added").empty());
  // Ends the first dictation and lets its undo window run out, so the second one starts from idle
  // with no pending record.
  finish(cancel_recording_internal(app));
  runtime.advance(3s);
  runtime.run_until_idle();

  // Exactly at the limit: five seconds is already protected, four was not.
  record_streamed(5);
  auto record = protected_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->duration_ms, 5000u);
}

TEST_F(CancelFixture, AssistantCancelsArePlainAndASecondCancelFindsNothing) {
  neighbours.assistant_model = true;
  // The assistant source is the only difference from a normal dictation with audio. The cancel
  // goes straight to "idle" and keeps no snapshot.
  start_dictation(48000, "keyboard_toggle_assistant");
  finish(cancel_recording_internal(app));
  EXPECT_EQ(last_status(), "\"idle\"");
  EXPECT_FALSE(recording_state->undo_window_open());
  // The first cancel has taken everything there was to cancel, so a repeated one only writes a log
  // line.
  finish(cancel_recording_internal(app));
  EXPECT_TRUE(logged("Already idle or processing cancel already claimed, nothing to cancel. is_streaming_asr=false"));
}

TEST_F(CancelFixture, ACancelWithoutAudioIsPlain) {
  // Nothing is fed before the cancel, so there is no audio an undo could bring back and no window
  // opens.
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  finish(cancel_recording_internal(app));
  EXPECT_TRUE(logged("Voice input cancel has no audio snapshot for undo"));
  EXPECT_EQ(last_status(), "\"idle\"");
}

TEST_F(CancelFixture, AUiStartedRecordingIsStoppedByStopAndByToggle) {
  struct Case {
    std::string name;
    std::function<void(CancelFixture&)> stop;
  };
  // Stopping is a plain call while toggling is a coroutine, so only the second goes through
  // finish.
  const Case cases[] = {
      {"stop_recording", [](CancelFixture& f) { stop_recording_from_ui(f.app); }},
      {"toggle_recording", [](CancelFixture& f) { ASSERT_TRUE(f.finish(toggle_recording_from_ui(f.app, false))); }},
  };
  for (const auto& c : cases) {
    // The previous case left its dictation in processing after the stop, which has to end before
    // the next start.
    recording_state->finish_processing();
    runtime.advance(1s);
    ASSERT_TRUE(finish(start_recording_from_ui(app, false))) << c.name;
    ASSERT_TRUE(recording_state->recording()) << c.name;
    EXPECT_EQ(host->playing_streams("mic"), 1) << c.name;
    feed(48000);
    runtime.advance(1s);
    c.stop(*this);
    runtime.run_until_idle();
    EXPECT_FALSE(recording_state->recording()) << c.name;
    EXPECT_TRUE(logged("[stop_recording] Stop request accepted via gateway")) << c.name;
  }
  // One recognition run for each way of stopping, so neither lost its audio nor sent it twice.
  EXPECT_EQ(pipeline.batch_runs.size(), 2u);
}

TEST_F(CancelFixture, ASecondUiStartSoonAfterTheFirstLeavesTheRecordingRunning) {
  ASSERT_TRUE(finish(start_recording_from_ui(app, false)));
  runtime.advance(100ms);
  // The call itself succeeds; that it was turned down shows only in the log. The recording and its
  // one microphone stream go on, so a double click does no harm.
  ASSERT_TRUE(finish(start_recording_from_ui(app, false)));
  runtime.run_until_idle();
  EXPECT_TRUE(recording_state->recording());
  EXPECT_EQ(host->playing_streams("mic"), 1);
  EXPECT_TRUE(logged("Recording start rejected - already recording (source: UI)"));
}

TEST_F(CancelFixture, AUiStartIsRefusedDuringMaintenance) {
  // Kept in the fixture so that maintenance stays active during the start. The inner value is
  // empty if maintenance could not begin, hence the check that follows.
  maintenance.emplace(recording_state->begin_recording_maintenance());
  ASSERT_TRUE(maintenance->has_value());
  // The refused start still reports success to the UI, so the state and the log are what tell the
  // difference.
  EXPECT_TRUE(finish(start_recording_from_ui(app, false)));
  EXPECT_FALSE(recording_state->recording());
  EXPECT_TRUE(logged("Recording start rejected - recording maintenance is active (source: UI)"));
}

TEST(TextNormalizationCommand, ValidatesThenAppliesTheRulesInOrder) {
  struct Case {
    std::string test_text;
    std::string rules;
    Result<std::string> expected;
  };
  // The text is checked before the rules, and the ideographic space U+3000 counts as blank. Rules
  // made up only of comments and empty lines are an error of their own. Each rule works on the
  // output of the one before, so "a" becomes "b" and then "c". $1 inserts the first group: "x12y"
  // matches 12 and gives "x<12>y".
  const Case cases[] = {
      {" \t\u3000", "", fail("测试文本不能为空")},
      {"a", " \n ", fail("替换规则不能为空")},
      {"a", "# only a comment\n\n", fail("没有找到有效的替换规则")},
      {"a", "a => b\nb => c", std::string("c")},
      {"x12y", "(\\d+) => <$1>", std::string("x<12>y")},
  };
  for (const auto& c : cases) EXPECT_EQ(test_text_normalization(c.test_text, c.rules), c.expected) << c.rules;
}

}  // namespace
}  // namespace orvane::recording::test
