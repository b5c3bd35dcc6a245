// Stop-to-paste latency of a local dictation: from the hand-off of a stopped
// recording to the batch pipeline until Ctrl+V is sent, with the stand-in
// model of the tests. The model's own run (receive_final_text) is measured
// and taken out, and the paste's fixed pauses (50 ms before the shortcut,
// 1.2 s before the restore) are not slept: what remains is the system's own
// work on the way (stream set-up, resampling, shaping, the clipboard
// snapshot and write, history bookkeeping before the paste). Goal: < 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "asr/local/model_manager.h"
#include "core/config_dir.h"
#include "core/runtime/runtime.h"
#include "dictation/dictation_services.h"
#include "dictation/output/text_output.h"
#include "dictation/pipeline/batch_pipeline.h"
#include "dictation/pipeline/recognizers.h"
#include "input/fake/scripted_desktop.h"
#include "platform_fake/fake_clipboard.h"
#include "recording/recording_app.h"
#include "recording/voice_input_latency.h"
#include "state/app_state.h"
#include "state/model_download_cell.h"

namespace orvane::dictation {
namespace dictation_stop_to_paste {

using Clock = std::chrono::steady_clock;

// The local stream with its model run timed.
class TimedStream final : public asr::AsrStream {
 public:
  // Keeps a reference to the caller's counter, not a copy, so whatever owns `inference` must
  // outlive the stream.
  TimedStream(std::unique_ptr<asr::AsrStream> inner, Clock::duration& inference)
      : inner_(std::move(inner)), inference_(inference) {}
  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    co_return co_await inner_->send_audio(samples);
  }
  boost::asio::awaitable<Result<void>> finish_audio() override { co_return co_await inner_->finish_audio(); }
  // The time is taken around the whole co_await, so waiting while the inner stream is suspended
  // counts as model time too. It is added whatever the outcome holds, and added rather than
  // assigned, so several streams sum into one counter.
  boost::asio::awaitable<asr::AsrOutcome> receive_final_text() override {
    const auto start = Clock::now();
    auto outcome = co_await inner_->receive_final_text();
    inference_ += Clock::now() - start;
    co_return outcome;
  }
  boost::asio::awaitable<Result<void>> close() override { co_return co_await inner_->close(); }

 private:
  std::unique_ptr<asr::AsrStream> inner_;
  Clock::duration& inference_;
};

// Opens streams through the real local recognizers and hands each one back inside a TimedStream
// that reports to `inference`. The benchmark thus reads the model's time here without the pipeline
// knowing of it.
class TimedRecognizers final : public SpeechRecognizers {
 public:
  explicit TimedRecognizers(std::shared_ptr<asr::local::LocalModelState> models) : local_(std::move(models)) {}
  boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_local(
      asr::local::LocalAsrRequest request) override {
    auto stream = co_await local_.open_local(std::move(request));
    // An open that failed has no stream to wrap; its error goes on unchanged.
    if (!stream) co_return fail(stream.error());
    co_return std::unique_ptr<asr::AsrStream>(std::make_unique<TimedStream>(std::move(*stream), inference));
  }
  // Passed through untimed: a cloud run would leave `inference` at zero, and its whole wait would
  // count as overhead.
  boost::asio::awaitable<Result<CloudTranscript>> transcribe_cloud(const config::AppConfig& config, std::string id,
                                                                   std::span<const std::int16_t> samples,
                                                                   std::uint32_t rate,
                                                                   std::vector<config::DictionaryEntry> words,
                                                                   std::string_view trigger_source) override {
    co_return co_await local_.transcribe_cloud(config, std::move(id), samples, rate, std::move(words), trigger_source);
  }
  // Grows with every stream opened here; the benchmark loop sets it to zero before each dictation.
  Clock::duration inference{};

 private:
  LocalSpeechRecognizers local_;
};

// The instant the paste shortcut went out, as the delivery stages it.
class PasteMark final : public recording::VoiceInputLatency {
 public:
  PasteMark() : VoiceInputLatency("bench", Clock::now()) {}
  // Keeps the time handed in as `at`, not the time of this call, and ignores every other stage.
  void mark(std::string_view stage, Clock::time_point at) override {
    if (stage == "paste_shortcut_posted") posted = at;
  }
  void phase(std::string_view, Clock::time_point) override {}
  // Empty until the shortcut is posted, which the loop takes as a dictation that never pasted.
  std::optional<Clock::time_point> posted;
};

// A tone of about 380 Hz whose loudness swells and fades several times a second, at 48,000 samples
// per second: 3 seconds give 144,000 samples. The product of the sines stays within ±6000, well
// inside 16 bits.
std::vector<std::int16_t> speech_like(std::size_t seconds) {
  std::vector<std::int16_t> samples(seconds * 48000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(i) * 0.05) * std::sin(static_cast<double>(i) * 0.0007));
  return samples;
}

void BM_StopToPaste(benchmark::State& state) {
  const auto base = std::filesystem::temp_directory_path() / "orvane-bench-stop-to-paste";
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing; the result is not looked at.
  std::filesystem::remove_all(base, ignored);
  core::ScopedConfigBaseOverride config_base(base);
  // Without workers, tasks advance on this thread, inside join() and run_until_idle().
  core::runtime::Runtime runtime({.worker_threads = 0});
  auto app_state = state::new_app_state();
  const auto models = std::filesystem::path(ORVANE_TEST_FIXTURES_DIR) / "onnx";
  auto local = asr::local::model_manager_new(std::make_shared<state::ModelDownloadCell>(), models);
  core::EventBus events;
  platform::fake::FakeClipboard clipboard;
  clipboard.hold_text("the user's clipboard");
  input::fake::ScriptedDesktop keys;
  platform::fake::FakeUnicodeKeyboard typing;
  // The pause function returns at once. A real one would add its 50 ms to every figure, and the
  // wait before the restore would lengthen each round.
  TextOutput output({clipboard, keys, typing, core::system_clock(), [](std::chrono::milliseconds) {}});
  // Answers every call with success and reports no overlay and no main window, so no window work
  // enters the figure.
  struct : recording::RecordingUi {
    Result<void> position_overlay_at_cursor_monitor() override { return {}; }
    bool has_overlay() override { return false; }
    void move_overlay_offscreen() override {}
    Result<void> set_overlay_mouse_passthrough(bool) override { return {}; }
    void raise_overlay_topmost() override {}
    Result<void> hide_notification() override { return {}; }
    boost::asio::awaitable<Result<void>> present_notification(std::string, std::optional<std::string>) override {
      co_return Result<void>{};
    }
    bool has_main_window() override { return false; }
    Result<void> hide_agent_log() override { return {}; }
  } windows;
  UnavailableCorrector corrector;
  TimedRecognizers recognizers(local);
  auto recording_state = std::make_shared<recording::RecordingState>();
  DictationServices services{app_state, recording_state, std::make_shared<DictationState>(),
                             std::make_shared<audio::AudioThreadSlot>(), events, windows, output, corrector,
                             recognizers, core::system_clock(), {}, {}, {}, {}, {}};
  const std::vector<std::int16_t> samples = speech_like(static_cast<std::size_t>(state.range(0)));

  for (auto _ : state) {
    auto mark = std::make_shared<PasteMark>();
    recording::BatchAsrInput input;
    input.config = state::current_app_config(*app_state);
    // Copied before the clock starts, so duplicating the recording is not measured.
    input.samples = samples;
    input.trigger_source = "keyboard_presshold";
    input.latency = mark;
    recognizers.inference = {};
    recording_state->mark_processing();
    const auto stop = Clock::now();
    auto done = std::move(runtime.spawn(run_asr_pipeline(services, std::move(input)))).join();
    // The order matters: the task's own result is checked before the pipeline's result inside it
    // is read, and `posted` must be set before it is dereferenced below.
    if (!done || !*done || !mark->posted) {
      state.SkipWithError("the dictation did not paste");
      break;
    }
    // The model's run ends before the paste, so it lies wholly inside the span: a shortcut 130 ms
    // after the stop with 100 ms of inference leaves 30 ms.
    const auto overhead = (*mark->posted - stop) - recognizers.inference;
    state.SetIterationTime(std::chrono::duration<double>(overhead).count());
    runtime.run_until_idle();  // the history commit after the paste, outside the measurement
  }
  // Also reached after the break above, so a failed run leaves no folder behind either.
  std::filesystem::remove_all(base, ignored);
}
// Recordings of 3 and 20 seconds show how the overhead grows with length. UseManualTime makes the
// report use the value given to SetIterationTime; otherwise model time and the later history
// commit would be included.
BENCHMARK(BM_StopToPaste)->Arg(3)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace dictation_stop_to_paste
}  // namespace orvane::dictation
