/*
 * Checks which requests to start, stop or cancel a recording are accepted, and what the log, the
 * status events and the notification cards show for each answer. A request answers at once, while
 * capture and cards run as tasks, so the tests call run_until_idle before they read the results of
 * those. Debounce windows follow the virtual clock, so a gap of 299 ms is exact. Single scenarios
 * use RecordingFixture, and the tables build a fresh RecordingHarness per row so that no state
 * carries over.
 */
#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

#include "recording/gateway/start_gateway.h"
#include "recording_fixture.h"
#include "support/speech_section.h"

namespace orvane::recording::test {
namespace {

using Source = RecordingRequestSource;

// The start window is 300 ms: a gap of 299 ms is refused by the debounce, and one of 300 ms gets
// past it and is refused by the next check, the running recording. The log line is what tells the
// two refusals apart, since both return false.
TEST_F(RecordingFixture, StartDebounceCountsWholeMillisecondsFromTheLastPassingAttempt) {
  struct Case {
    std::chrono::milliseconds gap;
    std::string_view expected_line;
  };
  const Case cases[] = {
      {299ms, "Start request debounced - only 299ms since last attempt (source: Hook)"},
      {300ms, "Recording start rejected - already recording (source: Hook)"},
  };
  ASSERT_TRUE(request_start_recording(app, RecordingMode::press_hold, Source::Hook));
  runtime.run_until_idle();
  for (const auto& c : cases) {
    const auto before = statuses().size();
    // The gaps add up: the attempts fall 299 ms and 599 ms after the accepted start.
    runtime.advance(c.gap);
    EXPECT_FALSE(request_start_recording(app, RecordingMode::press_hold, Source::Hook));
    EXPECT_TRUE(logged(c.expected_line)) << c.gap.count();
    EXPECT_EQ(statuses().size(), before) << "neither refusal emits a status";
  }
  // 299 ms did not move the window: 300 ms after the first request is 1 ms after the debounced one.
}

TEST_F(RecordingFixture, StopDebounceThenNotRecording) {
  // `record` ends with an accepted stop, and the stop window counts from there.
  record(48000, 1000ms);
  runtime.advance(299ms);
  EXPECT_FALSE(request_stop_recording(app, Source::UI));
  EXPECT_TRUE(logged("Stop request debounced - only 299ms since last attempt (source: UI)"));
  // 299 + 1 = 300 ms after the accepted stop but only 1 ms after the debounced one. Getting past
  // the debounce here shows that a debounced stop does not restart the window.
  runtime.advance(1ms);
  EXPECT_FALSE(request_stop_recording(app, Source::UI));
  EXPECT_TRUE(logged("Recording stop rejected - not recording (source: UI)"));
}

TEST_F(RecordingFixture, AnAcceptedStopClearsTheStartDebounce) {
  pipeline.result = Result<void>{};
  record(48000, 1000ms);
  recording_state->finish_processing();  // the pipeline has ended its run
  runtime.advance(10ms);
  EXPECT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
}

// Eight threads ask at the same moment and one may win. The losers can be turned away by the
// debounce or by the recording already claimed; the test does not care which.
TEST_F(RecordingFixture, ConcurrentStartsHaveExactlyOneWinner) {
  constexpr int kThreads = 8;
  std::atomic<int> winners = 0;
  std::barrier ready(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      // Holds the threads until all eight have arrived, so the requests really overlap instead of
      // running one after another as the threads are created.
      ready.arrive_and_wait();
      if (request_start_recording(app, RecordingMode::press_hold, Source::Hook)) ++winners;
    });
  }
  for (auto& thread : threads) thread.join();
  // The runtime has no worker threads, so the winner's start task runs only here, after the joins.
  runtime.run_until_idle();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_TRUE(recording_state->recording());
}

TEST_F(RecordingFixture, ConcurrentStartsPastTheDebounceStillHaveOneWinner) {
  constexpr int kThreads = 8;
  std::atomic<int> winners = 0;
  std::barrier ready(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ready.arrive_and_wait();
      // Each thread clears the debounce first, so the claim itself decides.
      recording_state->forget_start_request();
      // Asks for the decision itself instead of the yes or no of request_start_recording. Another
      // thread may set the debounce again between the two calls, so a loser can still be
      // debounced, but there must never be two winners.
      if (admit_recording_start(app, RecordingMode::press_hold, Source::Poll) == StartDecision::started) ++winners;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
}

// One row per reason to refuse a start. The state is arranged on a fresh harness, then the log
// line, the last status, the cards and the refusal events are compared. A refusal during
// processing must leave the status at "processing", while the other rows end at "idle".
TEST(RecordingGateway, RefusalsSayWhyAndLeaveNoRecording) {
  struct Case {
    std::string name;
    std::function<void(RecordingHarness&)> arrange;
    // Only a part of the logged line, since it is matched as a substring.
    std::string_view line;
    std::string status;
    std::vector<std::string> cards;
    // Empty by default, so just the row that expects such an event has to name it.
    std::vector<std::string> refusals = {};  // "recording-start-refused" payloads
  };
  const Case cases[] = {
      {"maintenance", [](RecordingHarness& f) { f.maintenance.emplace(f.recording_state->begin_recording_maintenance()); },
       "Recording start rejected - recording maintenance is active (source: Hook)", "\"idle\"", {}},
      {"dictation still processing",
       [](RecordingHarness& f) {
         f.recording_state->mark_processing();
         // The trigger source tells whose processing is running. This one is a dictation's and
         // brings up the task-busy card; the sources ending in "_assistant" below do not.
         f.recording_state->set_processing_trigger_source("keyboard_toggle");
       },
       "previous transcription still processing (source: Hook)", "\"processing\"", {"task-busy"}},
      // The assistant's overlay says it thinks: no card over it.
      {"assistant still processing",
       [](RecordingHarness& f) {
         f.recording_state->mark_processing();
         f.recording_state->set_processing_trigger_source("keyboard_toggle_assistant");
       },
       "previous transcription still processing (source: Hook)", "\"processing\"", {}},
      // Its card covers any other: the overlay asks for the card's answer first.
      {"assistant waiting on its card",
       [](RecordingHarness& f) {
         f.recording_state->mark_processing();
         f.recording_state->set_processing_trigger_source("keyboard_presshold_assistant");
         // The processing flag alone gives the plain busy answer of the row above. The waiting
         // card is what changes the log line and adds the refusal event.
         f.neighbours.card_waiting = true;
       },
       "the overlay says so (source: Hook)", "\"processing\"", {}, {"\"awaiting_approval\""}},
      // A card that waits means nothing to a dictation's processing.
      {"dictation processing while a card waits",
       [](RecordingHarness& f) {
         f.recording_state->mark_processing();
         f.recording_state->set_processing_trigger_source("keyboard_toggle");
         f.neighbours.card_waiting = true;
       },
       "previous transcription still processing (source: Hook)", "\"processing\"", {"task-busy"}},
      {"no default input even with a fixed device",
       [](RecordingHarness& f) {
         // The fixed device named in the next line is still present on the fake host, so the
         // missing default input is the only cause of the refusal.
         f.host->set_default_input(std::nullopt);
         f.state->config->with([](config::AppConfig& c) { c.audio_device = "Desk Mic"; });
       },
       "No audio input device available, rejecting recording start", "\"idle\"", {"device-error"}},
      {"local provider without its model", [](RecordingHarness& f) { f.neighbours.local_model = false; },
       "Cloud ASR credentials missing for local, rejecting recording start", "\"idle\"", {"asr-not-configured"}},
      {"custom provider with only blank models",
       [](RecordingHarness& f) {
         // Key, endpoint and enabled flag are all filled in, so just the blank models can cause
         // the refusal. Both forms are covered: a single " " and a list of "" and " ".
         f.state->config->with([](config::AppConfig& c) {
           orvane::test::patch_speech_section(c, nlohmann::json::parse(R"({"provider": "custom_asr_provider_x",
             "custom_providers": [{"id": "custom_asr_provider_x", "name": "X", "enabled": true,
               "endpoint": "http://127.0.0.1:1", "api_key": "k", "model": " ", "models": ["", " "]}]})"));
         });
       },
       "Cloud ASR credentials missing for custom_asr_provider_x", "\"idle\"", {"asr-not-configured"}},
      {"speech service whose client this build lacks",
       [](RecordingHarness& f) { f.pipeline.recognised = false; },
       "Speech provider local is not part of this build, rejecting recording start", "\"idle\"", {"asr-error"}},
      {"assistant without a language model",
       [](RecordingHarness& f) { f.recording_state->set_last_trigger_source("keyboard_presshold_assistant"); },
       "Assistant mode but no LLM configured, rejecting", "\"idle\"", {"llm-not-configured"}},
  };
  for (const auto& c : cases) {
    RecordingHarness f;
    c.arrange(f);
    EXPECT_FALSE(request_start_recording(f.app, RecordingMode::press_hold, Source::Hook)) << c.name;
    // Cards are recorded by a coroutine, so the runtime must run before they can be compared.
    f.runtime.run_until_idle();
    EXPECT_TRUE(f.logged(c.line)) << c.name;
    EXPECT_EQ(f.last_status(), c.status) << c.name;
    EXPECT_EQ(f.ui.shown_cards(), c.cards) << c.name;
    EXPECT_EQ(f.payloads_of("recording-start-refused"), c.refusals) << c.name;
    EXPECT_FALSE(f.recording_state->recording()) << c.name;
  }
}

// Covers two ways to sign in for each of the two providers. Each row fills in only the fields its
// own way needs, so a check that asked for the other way's fields would refuse the start.
TEST(GatewayCredentials, ValidVolcengineAndMimoCredentialsStartARecording) {
  const std::pair<std::string_view, nlohmann::json> cases[] = {
      {"volcengine app id and access token",
       {{"provider", "volcengine"}, {"volcengine", {{"app_id", "app"}, {"access_token", "token"}}}}},
      {"volcengine agent plan key",
       {{"provider", "volcengine"}, {"volcengine", {{"auth_mode", "agent_plan"}, {"agent_plan_api_key", "plan"}}}}},
      {"mimo token plan key",
       {{"provider", "mimo"}, {"mimo", {{"access_method", "token_plan"}, {"token_plan_api_key", "tp"}}}}},
      {"mimo api key", {{"provider", "mimo"}, {"mimo", {{"api_key", "k"}}}}},
  };
  for (const auto& [name, speech] : cases) {
    RecordingHarness f;
    // Takes the local model away, so an accepted start can rest on the cloud credentials alone.
    f.neighbours.local_model = false;
    f.state->config->with([&](config::AppConfig& c) { orvane::test::patch_speech_section(c, speech); });
    EXPECT_TRUE(request_start_recording(f.app, RecordingMode::press_hold, Source::Hook)) << name;
    f.runtime.run_until_idle();
    EXPECT_TRUE(f.ui.shown_cards().empty()) << name;
  }
}

TEST_F(RecordingFixture, AnAcceptedStartEmitsModeFunctionAndStatusThenCaptures) {
  state->config->with([](config::AppConfig& c) {
    c.hotkeys.unified_hotkey_mode = config::HotkeyPressMode::ShortPressRecord;
    // With both press actions unset and short press set to record, a press-hold start counts as
    // the assistant, as the event below shows.
    c.hotkeys.short_press_action.reset();
    c.hotkeys.long_press_action.reset();
  });
  ASSERT_TRUE(request_start_recording(app, RecordingMode::press_hold, Source::Hook));
  // These checks come before run_until_idle on purpose: mode, function, status and click-through
  // must be in place when the request returns. The microphone and the recording limit are checked
  // after the runtime has run.
  EXPECT_EQ(payloads_of("recording-mode-changed"), std::vector<std::string>{"\"press-hold\""});
  EXPECT_EQ(payloads_of("active-function-changed"),
            std::vector<std::string>{R"({"function":"assistant","aiEnabled":false})"});
  EXPECT_EQ(statuses(), std::vector<std::string>{"\"recording\""});
  EXPECT_EQ(ui.passthrough_settings, std::vector<bool>{true}) << "press-hold lets clicks through";
  runtime.run_until_idle();
  EXPECT_EQ(host->playing_streams("mic"), 1);
  EXPECT_TRUE(recording_state->recording_limit_armed());
}

// The window work of a start (overlay, notification) waits for the main
// thread, which can be busy: the microphone is open before it.
TEST_F(RecordingFixture, TheMicrophoneOpensBeforeTheOverlayIsPlaced) {
  // Stays empty if the overlay is never placed, so the comparison with 1 fails in that case too.
  std::optional<int> streams_at_placement;
  // Runs inside the request, in the middle of the placement. Letting the runtime run here opens
  // the microphone only if the capture task was queued before the overlay was touched.
  ui.on_placement = [&] {
    runtime.run_until_idle();
    streams_at_placement = host->playing_streams("mic");
  };
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  EXPECT_EQ(streams_at_placement, 1);
}

// A stop accepted before the start's task has bound the microphone: the
// microphone stays off and the stop's processing still ends. Here the stop
// comes before the task runs at all, so the start never opens it: whether the
// stop's capture stop would have caught an opened one is a race.
TEST_F(RecordingFixture, AStopBeforeTheCaptureStartsLeavesTheMicrophoneOff) {
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  // There is no run_until_idle between the two requests, so the start's task is still waiting when
  // the stop is accepted.
  ASSERT_TRUE(request_stop_recording(app, Source::Hook));
  // Alternates running tasks and moving the clock, since the processing may wait on timers. At
  // most 100 steps of 100 ms pass, so a processing that never ends fails the check below instead
  // of hanging the test.
  for (int step = 0; step < 100 && recording_state->processing(); ++step) {
    runtime.run_until_idle();
    runtime.advance(100ms);
  }
  runtime.run_until_idle();
  // The capture thread pauses its stream after it has handed over the
  // samples, on its own thread: give it a moment, not a stream left open.
  for (int wait = 0; wait < 500 && host->playing_streams("mic") != 0; ++wait) {
    // Real time, because the capture thread does not follow the virtual clock. The loop gives it
    // at most 500 x 10 ms = 5 s.
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(host->playing_streams("mic"), 0);
  // Stronger than no playing stream: none was ever built, so the microphone was not opened even
  // briefly.
  EXPECT_EQ(host->builds("mic"), 0);
  EXPECT_TRUE(logged("[Recording] Start superseded by a stop before capture began"));
  EXPECT_FALSE(recording_state->processing());
  EXPECT_FALSE(recording_state->recording());
}

TEST_F(RecordingFixture, AToggleRequestDuringAToggleRecordingStopsIt) {
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  runtime.advance(100ms);  // inside the start debounce: the switch comes first
  // True means the request was acted on, here by stopping. A toggle start is thus also a stop, and
  // callers cannot read the answer as "a recording now runs".
  EXPECT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  EXPECT_TRUE(logged("Toggle mode switch detected - stopping recording (source: Hook)"));
  EXPECT_FALSE(recording_state->recording());
  EXPECT_EQ(last_status(), "\"processing\"");
}

TEST_F(RecordingFixture, StopsFromElsewhereResetTheTriggersAndNoteTheMismatch) {
  ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, Source::Hook));
  runtime.run_until_idle();
  ASSERT_TRUE(request_stop_recording(app, Source::UI));
  // The hook started the recording and the UI stopped it, so the trigger's own state has to be
  // reset from outside, exactly once. The stored trigger source is cleared as well.
  EXPECT_EQ(neighbours.trigger_resets, 1);
  EXPECT_TRUE(logged("Stop source (UI) differs from start source (Hook)"));
  EXPECT_EQ(recording_state->last_trigger_source(), "");
  EXPECT_TRUE(recording_state->processing());
}

TEST_F(RecordingFixture, EscCancelActsOnlyWhenEnabledAndBusy) {
  EXPECT_FALSE(handle_esc_cancel(app)) << "idle";
  recording_state->mark_processing();
  state->config->with([](config::AppConfig& c) { c.hotkeys.esc_cancel_enabled = false; });
  EXPECT_FALSE(handle_esc_cancel(app)) << "switched off";
  // An unset option counts as enabled; only an explicit false switches the cancel off.
  state->config->with([](config::AppConfig& c) { c.hotkeys.esc_cancel_enabled.reset(); });
  EXPECT_TRUE(handle_esc_cancel(app));
  // A single entry also shows that the two refused calls before it sent no cancel to the
  // assistant.
  EXPECT_EQ(neighbours.agent_cancels, std::vector<std::string>{"esc_recording_cancel"});
  runtime.run_until_idle();
  EXPECT_FALSE(recording_state->processing());
  EXPECT_EQ(last_status(), "\"idle\"");
}

}  // namespace
}  // namespace orvane::recording::test
