// The recording session's state and the life cycle's transitions: from each
// state the session can be in, which transitions go through and what they
// leave behind; history maintenance is admitted only while nothing records,
// processes, commits or waits to undo, and keeps recordings and undo windows
// out while it lasts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "recording/recording_state.h"

namespace orvane::recording {
namespace {

// Supplies something to open the undo window with; the rows ask whether the window is open and do
// not look at what the snapshot holds.
UndoSnapshot undo_snapshot() { return UndoSnapshot{config::default_app_config(), {1, 2}, "keyboard", nullptr}; }

// The state is const, so the reads themselves cannot have changed it: what they return is what
// construction leaves.
TEST(RecordingState, StartsIdle) {
  const RecordingState state;
  EXPECT_EQ(state.last_trigger_source(), "unknown");
  EXPECT_EQ(input::recording_mode_name(state.recording_mode()), "None");
  EXPECT_FALSE(state.recording());
  EXPECT_FALSE(state.processing());
  EXPECT_FALSE(state.undo_window_open());
  EXPECT_FALSE(state.recording_maintenance_active());
}

// Where the session is before the transition. Maintenance is held by the
// row's guard for as long as the row runs.
enum class From { idle, recording, processing, undo_window, maintenance };

// Rows fill this by position and four bools in a row convert without complaint, so the field order
// must match the tables: {true, false, true, true} reads as went through, not recording,
// processing, undo window open.
struct Outcome {
  bool went_through;
  bool is_recording;
  bool is_processing;
  bool undo_window_open;
};

// The expected flags describe the state after run, whether it went through or was refused. A
// refused row therefore repeats the flags that arrange left, which shows that the refusal changed
// nothing.
struct Transition {
  std::string name;
  From from;
  std::function<bool(RecordingState&)> run;  // true when the transition went through
  Outcome expected;
};

// Reaches each starting state through the session's own transitions, so a row starts where a real
// session can be. It returns void because gtest's ASSERT macros need that.
void arrange(RecordingState& state, From from, std::optional<history::MaintenanceAdmission>& maintenance) {
  switch (from) {
    case From::idle:
      break;
    case From::recording:
      ASSERT_FALSE(state.try_begin_recording().has_value());
      break;
    // Processing is entered by ending a recording, so the begin has to come first here too.
    case From::processing:
      ASSERT_FALSE(state.try_begin_recording().has_value());
      ASSERT_TRUE(state.try_end_recording());
      break;
    case From::undo_window:
      ASSERT_TRUE(state.try_open_undo_window(undo_snapshot()));
      break;
    case From::maintenance:
      // The admission goes into the caller's optional, not a local: a guard released on leaving
      // this function would end maintenance before the row's transition runs.
      maintenance.emplace(state.begin_recording_maintenance());
      ASSERT_TRUE(maintenance->has_value());
      break;
  }
}

// try_begin_recording returns the refusal, so an empty optional means success and the test is
// negated.
bool begins(RecordingState& state) { return !state.try_begin_recording().has_value(); }
bool ends(RecordingState& state) { return state.try_end_recording(); }
bool opens_undo(RecordingState& state) { return state.try_open_undo_window(undo_snapshot()); }
bool idles(RecordingState& state) { return state.idle_guard_cleanup("test"); }
// The admission is a temporary that dies with the return statement, so maintenance is over again
// when the row's flags are checked.
bool admits_maintenance(RecordingState& state) { return state.begin_recording_maintenance().has_value(); }
bool cancels_recording(RecordingState& state) { return state.try_cancel_recording(); }
bool cancels_processing(RecordingState& state) { return state.try_cancel_processing(); }
bool resumes_processing(RecordingState& state) { return state.try_resume_processing(); }
// One reason serves both the row from recording and the row from processing; how the reasons
// differ is covered by EachWayBackToIdleClearsWhatItsReasonSays.
bool abandons(RecordingState& state) { return state.return_to_idle(IdleReason::start_failed); }

// Every row runs on a fresh state, so rows can be added or reordered freely. Resuming processing
// does not close the undo window, which is why that row expects both flags to be set.
TEST(RecordingState, TheLifeCycleTakesOnlyItsOwnTransitions) {
  const Transition transitions[] = {
      {"idle begins", From::idle, begins, {true, true, false, false}},
      {"recording does not begin twice", From::recording, begins, {false, true, false, false}},
      {"maintenance keeps a recording out", From::maintenance, begins, {false, false, false, false}},
      {"recording ends into processing", From::recording, ends, {true, false, true, false}},
      {"idle has nothing to end", From::idle, ends, {false, false, false, false}},
      {"processing has nothing to end", From::processing, ends, {false, false, true, false}},
      {"a cancel opens the undo window", From::idle, opens_undo, {true, false, false, true}},
      {"maintenance keeps the undo window shut", From::maintenance, opens_undo, {false, false, false, false}},
      {"the idle guard returns processing to idle", From::processing, idles, {true, false, false, false}},
      {"the idle guard leaves a recording alone", From::recording, idles, {false, true, false, false}},
      {"the idle guard leaves an undo window alone", From::undo_window, idles, {false, false, false, true}},
      {"idle admits maintenance", From::idle, admits_maintenance, {true, false, false, false}},
      {"recording refuses maintenance", From::recording, admits_maintenance, {false, true, false, false}},
      {"processing refuses maintenance", From::processing, admits_maintenance, {false, false, true, false}},
      {"an undo window refuses maintenance", From::undo_window, admits_maintenance, {false, false, false, true}},
      {"maintenance is admitted once", From::maintenance, admits_maintenance, {false, false, false, false}},
      {"a cancel claims the recording", From::recording, cancels_recording, {true, false, false, false}},
      {"a cancel finds no recording to claim", From::processing, cancels_recording, {false, false, true, false}},
      {"a cancel claims the processing", From::processing, cancels_processing, {true, false, false, false}},
      {"a cancel finds no processing to claim", From::recording, cancels_processing, {false, true, false, false}},
      {"an undo resumes processing", From::undo_window, resumes_processing, {true, false, true, true}},
      {"an undo yields to a processing under way", From::processing, resumes_processing, {false, false, true, false}},
      {"a failed start abandons the recording", From::recording, abandons, {true, false, false, false}},
      {"a lost stream abandons the processing", From::processing, abandons, {true, false, false, false}},
  };
  for (const Transition& transition : transitions) {
    SCOPED_TRACE(transition.name);
    RecordingState state;
    // Declared after state so that it is destroyed before it; the guard is released while the
    // state it came from still exists.
    std::optional<history::MaintenanceAdmission> maintenance;
    arrange(state, transition.from, maintenance);
    EXPECT_EQ(transition.run(state), transition.expected.went_through);
    EXPECT_EQ(state.recording(), transition.expected.is_recording);
    EXPECT_EQ(state.processing(), transition.expected.is_processing);
    EXPECT_EQ(state.undo_window_open(), transition.expected.undo_window_open);
    // Holds for the rows that ask for maintenance too: an admission granted by run is already
    // released, and a second request that is refused does not end the one arrange holds.
    EXPECT_EQ(state.recording_maintenance_active(), transition.from == From::maintenance);
  }
}

// The steps build on each other: the guard's scope ends before the first successful begin, and
// that begin leaves the recording that the last line runs into.
TEST(RecordingState, StartRefusalsSayWhy) {
  RecordingState state;
  {
    auto guard = state.begin_recording_maintenance();
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(state.try_begin_recording(), StartRefusal::maintenance);
  }
  EXPECT_FALSE(state.recording_maintenance_active());
  EXPECT_EQ(state.try_begin_recording(), std::nullopt);
  EXPECT_EQ(state.try_begin_recording(), StartRefusal::already_recording);
}

// The job claim works like the maintenance guard: it counts while it is in scope and gives its
// place back when the block ends. Both can be taken from a const state.
TEST(RecordingState, MaintenanceIsRefusedWhileAHistoryJobRuns) {
  const RecordingState state;
  {
    const auto job = state.claim_history_job();
    EXPECT_EQ(state.history_jobs_in_flight(), 1u);
    EXPECT_EQ(state.begin_recording_maintenance().error(), history::MaintenanceRefusal::busy);
    // A refused request must leave nothing behind, or recordings would be kept out with no guard
    // to let them in again.
    EXPECT_FALSE(state.recording_maintenance_active());
  }
  EXPECT_EQ(state.history_jobs_in_flight(), 0u);
  EXPECT_TRUE(state.begin_recording_maintenance().has_value());
}

// An Escape claims an open answer so that it is never pasted; once the
// delivery holds it, the Escape finds it taken and changes nothing.
TEST(RecordingState, TheAssistantsAnswerGoesToTheDeliveryOrTheCancelNeverBoth) {
  RecordingState state;
  // A new state's answer is open, so the first delivery gets it without open_assistant_answer
  // being called.
  ASSERT_TRUE(state.try_claim_answer_delivery());
  // The return value is the claim the cancel found, not the one it leaves. Here both are
  // delivering, which the next line confirms.
  EXPECT_EQ(state.cancel_open_answer(), AssistantAnswerClaim::delivering);
  EXPECT_EQ(state.assistant_answer_claim(), AssistantAnswerClaim::delivering);
  state.open_assistant_answer();
  // The cancel found the answer open and returns that, while the stored claim moves to cancelled;
  // the delivery that comes afterwards is refused.
  EXPECT_EQ(state.cancel_open_answer(), AssistantAnswerClaim::open);
  EXPECT_EQ(state.assistant_answer_claim(), AssistantAnswerClaim::cancelled);
  EXPECT_FALSE(state.try_claim_answer_delivery());
}

// The window is 300 ms. An accepted request returns nothing, and a dropped one returns the
// milliseconds since the last accepted one. Instants are passed in, so no clock is involved.
TEST(RecordingState, RequestsInsideTheDebounceWindowAreDropped) {
  RecordingState state;
  const MonotonicInstant t0{};
  using std::chrono::milliseconds;
  EXPECT_EQ(state.debounce_start_request(t0), std::nullopt);
  EXPECT_EQ(state.debounce_start_request(t0 + milliseconds(299)), 299u);
  // Measured from t0, not from the dropped request at 299 ms: if a dropped request restarted the
  // window, this one would be 1 ms into it and be dropped as well.
  EXPECT_EQ(state.debounce_start_request(t0 + milliseconds(300)), std::nullopt);
  EXPECT_EQ(state.debounce_stop_request(t0 + milliseconds(300)), std::nullopt);  // a window of its own
  // Without this the start at 301 ms would come 1 ms after the one accepted at 300 ms. The stop's
  // window is untouched, so the last line still reports 1.
  state.forget_start_request();
  EXPECT_EQ(state.debounce_start_request(t0 + milliseconds(301)), std::nullopt);
  EXPECT_EQ(state.debounce_stop_request(t0 + milliseconds(301)), 1u);
}

TEST(RecordingState, TheIdleGuardClearsTheStreamingSessionAndItsBuffers) {
  RecordingState state;
  // Sets processing directly, without a recording before it; the guard acts on the flag and does
  // not need the usual path.
  state.mark_processing();
  state.set_streaming_asr(true);
  state.set_recording_mode(RecordingMode::toggle);
  state.set_captured_samples({1, 2, 3});
  state.set_processing_trigger_source("keyboard_toggle");
  ASSERT_TRUE(state.idle_guard_cleanup("test"));
  EXPECT_FALSE(state.streaming_asr());
  EXPECT_EQ(state.recording_mode(), RecordingMode::none);
  EXPECT_TRUE(state.captured_samples().empty());
  EXPECT_FALSE(state.has_processing_trigger_source());
}

// What each way back to idle clears, from a streaming session being processed
// (with its timeout, stop signal and audio) and with a newer recording
// already under way, which the reasons that yield leave alone.
TEST(RecordingState, EachWayBackToIdleClearsWhatItsReasonSays) {
  // True means cleared. The streaming field covers both the streaming flag and the recording mode,
  // and buffers covers both the captured samples and the processing trigger source, so each pair
  // has to be cleared or kept together.
  struct Cleared {
    bool streaming;
    bool timeout;
    bool stop_signal;
    bool buffers;
  };
  // A reason that yields returns false while a newer recording runs and leaves both flags set. One
  // that does not yield ends the processing, and ends_the_recording says whether the recording
  // goes with it; a short recording, for example, leaves the newer one running.
  struct Row {
    std::string name;
    IdleReason reason;
    Cleared from_processing;
    bool yields_to_a_recording;
    bool ends_the_recording;
  };
  const Row rows[] = {
      {"a failed start", IdleReason::start_failed, {true, false, false, false}, false, true},
      {"a lost stream", IdleReason::stream_lost, {true, false, false, true}, false, true},
      {"a failed stop", IdleReason::stop_failed, {true, false, false, true}, true, false},
      {"a short recording", IdleReason::short_recording, {false, false, false, true}, false, false},
      {"the processing timeout", IdleReason::processing_timeout, {true, false, false, true}, false, false},
      {"a failed recognition", IdleReason::recognition_failed, {false, true, false, false}, true, false},
      {"a failed run", IdleReason::run_failed, {false, false, false, false}, true, false},
      {"the end of the stream", IdleReason::stream_finished, {true, false, false, true}, true, false},
      {"a handled result", IdleReason::result_handled, {false, false, false, true}, true, false},
      {"a stale stream", IdleReason::stale_stream, {true, true, true, true}, true, false},
  };
  // Needed only to spawn a task for the timeout handle. Its virtual clock is not advanced, so the
  // one-hour sleep cannot run out during a row.
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 0, .virtual_time = true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingState state;
    ASSERT_FALSE(state.try_begin_recording().has_value());
    ASSERT_TRUE(state.try_end_recording());
    state.set_streaming_asr(true);
    state.set_recording_mode(RecordingMode::toggle);
    state.set_captured_samples({1, 2, 3});
    state.set_processing_trigger_source("keyboard_toggle");
    state.arm_processing_timeout(runtime.spawn(core::runtime::sleep(std::chrono::hours(1))));
    auto [stop, stop_receiver] = core::runtime::oneshot<StreamStopSignal>();
    state.put_stream_stop_signal(std::move(stop));

    // With no recording under way even the reasons that yield go through, so this must hold for
    // every row.
    ASSERT_TRUE(state.return_to_idle(row.reason));
    EXPECT_FALSE(state.processing());
    EXPECT_EQ(!state.streaming_asr(), row.from_processing.streaming);
    EXPECT_EQ(state.recording_mode() == RecordingMode::none, row.from_processing.streaming);
    EXPECT_EQ(!state.processing_timeout_armed(), row.from_processing.timeout);
    EXPECT_EQ(!state.take_stream_stop_signal().has_value(), row.from_processing.stop_signal);
    EXPECT_EQ(state.captured_samples().empty(), row.from_processing.buffers);
    EXPECT_EQ(!state.has_processing_trigger_source(), row.from_processing.buffers);

    // A newer recording has begun while this one was processed.
    state.mark_processing();
    // Puts processing and recording on at the same time: a begin is accepted while an earlier
    // recording is still being processed.
    state.set_streaming_asr(true);
    ASSERT_FALSE(state.try_begin_recording().has_value());
    EXPECT_EQ(state.return_to_idle(row.reason), !row.yields_to_a_recording);
    EXPECT_EQ(state.recording(), !row.ends_the_recording);
    EXPECT_EQ(state.processing(), row.yields_to_a_recording);
    // The timeout's own clean-up keeps the stream of the recording under way.
    const bool stream_ended = !row.yields_to_a_recording && row.from_processing.streaming &&
                              row.reason != IdleReason::processing_timeout;
    // Works out to true for two rows, the failed start and the lost stream. The short recording
    // does not clear streaming in the first place, and the remaining rows yield or are the
    // timeout.
    EXPECT_EQ(!state.streaming_asr(), stream_ended);
  }
}

}  // namespace
}  // namespace orvane::recording
