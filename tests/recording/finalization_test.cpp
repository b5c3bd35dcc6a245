/*
 * Checks the ways processing comes to an end: the normal finish, the timeout, the idle guard and
 * the recovery after a failed streaming stop. The tests put RecordingState into the wanted state
 * by hand, call one of these paths, and then read the processing flag, the emitted events and the
 * log. An open undo window or a newer recording shares that state, so the checks cover what must
 * survive as much as what must be cleared. Time is virtual, so timeouts fire only when a test
 * advances the clock.
 */
#include "history/store.h"
#include "recording/session/processing_timeout.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/voice_input_latency.h"
#include "recording_fixture.h"
#include "support/speech_section.h"

namespace orvane::recording::test {
namespace {

// `drive` runs a coroutine on the test's own thread. It returns when the runtime has nothing more
// to do at the present virtual time, so a task that sleeps would still be unfinished then.
struct FinalizationFixture : RecordingFixture {
  void drive(boost::asio::awaitable<void> task) {
    runtime.spawn(std::move(task));
    runtime.run_until_idle();
  }
};

TEST_F(FinalizationFixture, FinishingProcessingLeavesAnOpenUndoWindowAlone) {
  recording_state->mark_processing();
  recording_state->try_open_undo_window(UndoSnapshot{{}, {1, 2, 3}, "keyboard_toggle", nullptr});
  auto latency = std::make_shared<VoiceInputLatency>("s-1", runtime.clock().now_monotonic(), runtime.clock());
  const ProcessingScreen screen{recording_state.get(), app.events, ui, runtime.clock()};
  // With the undo window open this call only logs the latency phase. The processing flag stays set
  // and no status is emitted.
  finish_processing_ui(screen, latency.get());
  EXPECT_TRUE(recording_state->processing());
  EXPECT_TRUE(statuses().empty());
  EXPECT_TRUE(logged("[VoiceInputLatency] session_id=s-1 phase=processing_ui_finished"));

  (void)recording_state->take_undo_snapshot();
  // Taking the snapshot closed the window, so the same call now clears processing, emits idle and
  // parks the overlay. A null latency is accepted and logs no phase here.
  finish_processing_ui(screen, nullptr);
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(statuses(), std::vector<std::string>{"\"idle\""});
  EXPECT_EQ(ui.overlay_parked, 1);

  // Before the state is reachable only the screen returns to idle.
  finish_processing_ui({nullptr, app.events, ui, runtime.clock()}, nullptr);
  // One more idle status and one more parking than before, although no recording state was passed.
  EXPECT_EQ(statuses().size(), 2u);
  EXPECT_EQ(ui.overlay_parked, 2);
}

TEST_F(FinalizationFixture, TheTimeoutDoesNothingOnceProcessingHasEnded) {
  arm_processing_timeout(app, 60);
  runtime.advance(59s);
  EXPECT_TRUE(statuses().empty());
  // 59 s + 1 s reaches the 60 s limit exactly, so the timer has fired by now and found nothing to
  // end.
  runtime.advance(1s);
  EXPECT_TRUE(statuses().empty()) << "is_processing was never set";
  EXPECT_TRUE(payloads_of("asr-error").empty());
}

TEST_F(FinalizationFixture, ATimeoutDuringANewRecordingKeepsItsStreamingFlagAndMode) {
  recording_state->mark_processing();
  // Nullopt means the claim was not refused: a new recording begins while the old processing flag
  // is still set, which is the overlap this test needs.
  EXPECT_EQ(recording_state->try_begin_recording(), std::nullopt);
  recording_state->set_streaming_asr(true);
  recording_state->set_recording_mode(RecordingMode::toggle);
  recording_state->set_processing_trigger_source("keyboard_toggle_assistant");
  // An id that no stored record has, so marking it as failed cannot succeed. The timeout must log
  // that and still finish its other work.
  recording_state->set_pending_assistant_record_id("no-such-record");
  arm_processing_timeout(app, 60);
  runtime.advance(60s);
  runtime.run_until_idle();
  EXPECT_FALSE(recording_state->processing());
  EXPECT_TRUE(recording_state->streaming_asr());
  EXPECT_EQ(recording_state->recording_mode(), RecordingMode::toggle);
  EXPECT_EQ(last_status(), "\"idle\"");
  // Payloads are JSON text, so the quotes belong to the expected string.
  EXPECT_EQ(payloads_of("asr-error"), std::vector<std::string>{"\"zov处理超时，请重试\""});
  EXPECT_TRUE(logged("[AI Chat] Failed to finalize voice assistant record no-such-record as error"));
  EXPECT_TRUE(history::load_transcription_store().value_or(history::TranscriptionStore{}).records.empty())
      << "an assistant run writes no voice-input record";
}

TEST_F(FinalizationFixture, WithNothingPendingTheFinalisationsReportFalse) {
  // Starts as true, so only the coroutine's own answer can turn it false.
  bool finalized = true;
  // A coroutine lambda reads its captures from the closure object. It is therefore a named local
  // that outlives `drive`, not a temporary.
  auto check = [&]() -> boost::asio::awaitable<void> {
    AsrFacts none;
    finalized = co_await finalize_pending_protected_record(app, std::move(none));
  };
  drive(check());
  EXPECT_FALSE(finalized);
  EXPECT_TRUE(payloads_of("transcription-updated").empty());
}

TEST_F(FinalizationFixture, TheIdleGuardSkipsWhileAnUndoWindowIsOpen) {
  recording_state->mark_processing();
  recording_state->try_open_undo_window(UndoSnapshot{{}, {1}, "keyboard_toggle", nullptr});
  // The answer tells whether the cleanup ran: false with processing untouched while the window is
  // open, then true with processing cleared once the snapshot is taken.
  EXPECT_FALSE(recording_state->idle_guard_cleanup("silent capture error"));
  EXPECT_TRUE(recording_state->processing());
  EXPECT_TRUE(logged("[IdleGuard] Recording or undo active; skipping stale streaming ASR cleanup (silent capture error)"));
  (void)recording_state->take_undo_snapshot();
  EXPECT_TRUE(recording_state->idle_guard_cleanup("silent capture error"));
  EXPECT_FALSE(recording_state->processing());
}

TEST_F(FinalizationFixture, AStreamingStopWhoseTaskHasEndedRecoversToIdle) {
  // A streaming provider with a key makes the start take the streaming path, where the stop
  // travels by signal. The harness default, "local", is replaced for that.
  state->config->with([](config::AppConfig& c) {
    orvane::test::patch_speech_section(c, {{"provider", "soniox"}, {"soniox", {{"api_key", "key"}}}});
  });
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, RecordingRequestSource::Hook));
  runtime.run_until_idle();
  (void)recording_state->take_stream_stop_signal();  // the streaming task is gone
  runtime.advance(1s);
  // The stop is still accepted. It finds no signal to send, so it must return to idle itself, as
  // no task is left to do so.
  ASSERT_TRUE(request_stop_recording(app, RecordingRequestSource::Hook));
  runtime.run_until_idle();
  EXPECT_TRUE(logged("Streaming stop signal failed or no stop_tx, forcing idle recovery"));
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(last_status(), "\"idle\"");
}

}  // namespace
}  // namespace orvane::recording::test
