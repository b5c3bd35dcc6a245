/*
 * Builds a whole recording session for a test and gives it the means to drive and observe it.
 * RecordingHarness owns the fakes and the real state objects, and wires them into one RecordingApp
 * that the gateway functions take. The fakes note what they are asked to do and answer from public
 * fields that a test may set beforehand. The runtime has no worker threads, so tasks advance only
 * when the test runs it and timers only when the test moves the clock. The usual order is start,
 * run until idle, feed samples, advance, stop, run until idle.
 */
#pragma once
// A recording session on virtual time: the real gateway, session, history
// (in a temporary configuration folder) and capture thread (on the fake
// audio host), with recording fakes for windows, neighbours and recognition.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/host/fake_audio_host.h"
#include "history/store.h"
#include "core/config_dir.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "recording/gateway/start_gateway.h"
#include "recording/recording_app.h"
#include "support/fake_event_delivery.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::recording::test {

using namespace std::chrono_literals;

// Stands in for the windows. Calls are counted or stored for the tests, and only `cards` is
// guarded by the mutex, so read it through `shown_cards`, which copies it under the lock.
class FakeUi : public RecordingUi {
 public:
  Result<void> position_overlay_at_cursor_monitor() override {
    ++overlay_placements;
    // Called from inside the placement, so a test can look at the state of the session at that
    // very moment.
    if (on_placement) on_placement();
    return {};
  }
  bool has_overlay() override { return overlay; }
  void move_overlay_offscreen() override { ++overlay_parked; }
  Result<void> set_overlay_mouse_passthrough(bool passthrough) override {
    passthrough_settings.push_back(passthrough);
    return {};
  }
  void raise_overlay_topmost() override {}
  Result<void> hide_notification() override { return {}; }
  boost::asio::awaitable<Result<void>> present_notification(std::string kind, std::optional<std::string>) override {
    // Safe to hold in a coroutine because nothing is awaited before the return, so the lock is
    // never kept across a suspension.
    std::lock_guard lock(mutex);
    cards.push_back(std::move(kind));
    co_return Result<void>{};
  }
  bool has_main_window() override { return true; }
  Result<void> hide_agent_log() override { return {}; }

  std::vector<std::string> shown_cards() {
    std::lock_guard lock(mutex);
    return cards;
  }

  bool overlay = true;
  int overlay_placements = 0;
  std::function<void()> on_placement;
  int overlay_parked = 0;
  std::vector<bool> passthrough_settings;
  std::mutex mutex;
  std::vector<std::string> cards;
};

// Neighbours with no focus, no correction, no dictionary and no assistant
// run; the local model and the assistant's model as the test sets them.
class FakeNeighbours : public RecordingNeighbours {
 public:
  std::optional<input::FocusInfo> capture_focus() override { return std::nullopt; }
  void reset_trigger_state() override { ++trigger_resets; }
  bool local_model_present() override { return local_model; }
  std::optional<std::string> enabled_correction_provider(const config::AppConfig&) override { return std::nullopt; }
  bool input_assistant_available(const config::AppConfig&) override { return assistant_model; }
  void start_ai_connection_warmup(const config::AppConfig&) override {}
  std::optional<CorrectionContext> build_correction_context(const config::AppConfig&, std::string_view) override {
    return std::nullopt;
  }
  std::vector<std::string> dictionary_hotwords() override { return {}; }
  void start_screenshot_prefetch(std::string, bool, std::optional<input::FocusInfo>) override {}
  void abort_screenshot_prefetch() override {}
  // Stores a copy, as the view may not outlive the call.
  void request_agent_cancel(std::string_view reason) override { agent_cancels.emplace_back(reason); }
  void emit_agent_cancelled_event() override {}
  bool assistant_card_waiting() override { return card_waiting; }

  // True by default because the harness selects the "local" provider; without the model a start
  // would be refused for missing credentials.
  bool local_model = true;
  bool card_waiting = false;
  bool assistant_model = false;
  int trigger_resets = 0;
  std::vector<std::string> agent_cancels;
};

// Recognition that records what it is given; it answers `result`, or never
// (until virtual time has passed an hour) while `hang` is set.
class FakePipeline : public ProcessingPipeline {
 public:
  boost::asio::awaitable<Result<void>> run_asr_pipeline(BatchAsrInput input) override {
    // Noted before the possible hang, so a run that never answers still counts as started.
    batch_runs.push_back(input.samples.size());
    last_trigger_source = input.trigger_source;
    // Sleeps on the runtime's virtual clock, so it costs no real time and ends only if a test
    // advances by an hour.
    if (hang) co_await core::runtime::sleep(1h);
    co_return result;
  }
  boost::asio::awaitable<void> run_streaming_asr_task(StreamingAsrInput input) override {
    // Has to be read before `input` is moved into the session below.
    streaming_provider = input.config.provider_id;
    if (streaming_session) {
      co_await streaming_session(std::move(input));
      co_return;
    }
    // Without a `streaming_session` the task just waits for the stop. If the signal never arrives
    // because its sender is gone, `stop_reason` stays empty.
    auto signal = co_await core::runtime::recv_async(input.stop);
    if (signal) stop_reason = signal->reason;
  }
  bool recognises(const config::AsrConfig&, bool) override { return recognised; }

  // When set, runs the streaming recording instead of just awaiting its stop.
  std::function<boost::asio::awaitable<void>(StreamingAsrInput)> streaming_session;
  bool hang = false;
  bool recognised = true;
  Result<void> result;
  std::vector<std::size_t> batch_runs;
  std::string last_trigger_source;
  std::optional<std::string> streaming_provider;
  std::optional<std::string> stop_reason;
};

// The constructor leaves a state in which a plain start succeeds: one microphone that is also the
// default input, and the local provider with its model present. Tests then take away what they
// want to see refused.
struct RecordingHarness {
  RecordingHarness() {
    host->add_input(audio::FakeInput{audio::fake_endpoint("mic", "Desk Mic", audio::InterfaceKind::BuiltIn),
                                     audio::InputConfig{1, 48000, audio::SampleFormat::I16}});
    host->set_default_input("mic");
    // The watchdog's waits become 1 ms of real time, whatever length is asked for. Real rather
    // than virtual, because capture runs on a thread of its own that the runtime's clock does not
    // drive.
    capture.watchdog.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(1ms); };
    state->config->with(
        [](config::AppConfig& config) { orvane::test::patch_speech_section(config, {{"provider", "local"}}); });
  }

  // Feeds `count` samples to the playing capture stream.
  void feed(std::size_t count) {
    const std::vector<std::int16_t> samples(count, 3000);
    host->feed_samples("mic", audio::SampleFormat::I16, samples);
  }

  // A dictation from the keyboard: starts, records `samples` over `duration`, stops.
  void record(std::size_t samples, std::chrono::milliseconds duration,
              std::string_view trigger_source = "keyboard_toggle") {
    // Set before the start, because the gateway reads it to tell a dictation from an assistant
    // run.
    recording_state->set_last_trigger_source(std::string(trigger_source));
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and may report further failures.
    ASSERT_TRUE(request_start_recording(app, RecordingMode::toggle, RecordingRequestSource::Hook));
    // The stream opens in a task. Without this run there would be no playing stream to take the
    // samples fed next.
    runtime.run_until_idle();
    feed(samples);
    // Sample count and duration are independent: feeding does not move the clock, so record(48000,
    // 1000ms) has to state both.
    runtime.advance(duration);
    ASSERT_TRUE(request_stop_recording(app, RecordingRequestSource::Hook));
    runtime.run_until_idle();
  }

  // Payloads of one event in order of delivery, as raw JSON text. Only the "main" window is read,
  // so an event sent to both windows is not counted twice.
  std::vector<std::string> payloads_of(std::string_view event) const {
    std::vector<std::string> payloads;
    for (const auto& delivered : delivery->delivered_to("main")) {
      if (delivered.event == event) payloads.push_back(delivered.payload_json);
    }
    return payloads;
  }
  std::vector<std::string> statuses() const { return payloads_of("recording-status-changed"); }
  std::string last_status() const {
    auto all = statuses();
    // The empty string cannot be mistaken for a status, since a real payload carries its JSON
    // quotes.
    return all.empty() ? "" : all.back();
  }
  // Searches everything captured since the harness was built, so a line logged earlier in the same
  // test matches too.
  bool logged(std::string_view text) const {
    for (const auto& line : logs.messages()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  orvane::test::TempDir dir;
  // Sends configuration and history to the temporary folder. It must stay below `dir`: it needs
  // the path when it is built, and it is undone before the folder is removed.
  core::ScopedConfigBaseOverride config_base{dir.path()};
  log::Capture logs;
  std::shared_ptr<orvane::test::FakeEventDelivery> delivery =
      std::make_shared<orvane::test::FakeEventDelivery>(std::vector<std::string>{"main", "overlay"});
  core::EventBus events{delivery};
  std::shared_ptr<audio::FakeAudioHost> host = std::make_shared<audio::FakeAudioHost>();
  audio::CaptureContext capture{host, std::make_shared<audio::DeviceCache>(), nullptr, &core::system_clock(), {}};
  FakeUi ui;
  FakeNeighbours neighbours;
  FakePipeline pipeline;
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<RecordingState> recording_state = std::make_shared<RecordingState>();
  std::optional<history::MaintenanceAdmission> maintenance;  // a history clean-up a test holds
  std::shared_ptr<audio::AudioThreadSlot> audio_thread = std::make_shared<audio::AudioThreadSlot>();
  // Declared after the fakes and state objects, so it is destroyed before them and no task left in
  // it can reach a dead one.
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 0, .virtual_time = true}};
  // Last, because it is built from the members above and is used by tests as the handle to all of
  // them.
  RecordingApp app{state, recording_state, events, runtime, capture, audio_thread, nullptr, ui, neighbours, pipeline};
};

// googletest builds a new fixture object per test, so each TEST_F gets its own harness. Tests that
// loop over a table create RecordingHarness themselves instead.
struct RecordingFixture : ::testing::Test, RecordingHarness {};

// The records history holds now; none when its store cannot be read.
inline std::vector<history::TranscriptionRecord> stored_records() {
  // Reads the store afresh on each call, from the configuration folder in force, so call it while
  // the harness is alive.
  auto store = history::load_transcription_store();
  return store ? store->records : std::vector<history::TranscriptionRecord>{};
}

}  // namespace orvane::recording::test
