// The Total Recall capture at a full-HD window. Goals: a stored 1920 x 1080
// frame (capture, comparison, two JPEG encodings, files, event, episode)
// under 100 ms of process CPU; an unchanged frame skipped under 25 ms; the
// observer, on and idle, under 0.5 % of one core (the `core_percent` counter
// of an idle tick: its CPU over the 500 ms it stands for).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>

#include "core/events.h"
#include "core/runtime/runtime.h"
#include "screenshot/fake_capture_facility.h"
#include "support/temp_dir.h"
#include "total_recall/observer/observer.h"

namespace {

using namespace orvane;
using namespace orvane::total_recall;

input::FocusInfo chat_window() {
  input::FocusInfo focus;
  focus.app_name = "WeChat";
  focus.app_pid = 42;
  focus.window_id = 7;
  focus.window_title = "项目讨论群";
  return focus;
}

// A picture with some structure, as a chat window has.
screenshot::RgbaImage chat_picture(std::uint8_t seed) {
  screenshot::RgbaImage image = screenshot::testing::solid(1920, 1080, 240, 240, 240);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const std::size_t pixel = i / 4;
    if ((pixel / 1920 / 24 + seed) % 3 == 0) image.pixels[i] = static_cast<std::uint8_t>(pixel * 7 + seed);
  }
  return image;
}

double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct IdleHost final : ObserverHost {
  std::optional<CaptureSettings> capture_settings() override { return CaptureSettings{true, {"wechat"}, {}}; }
  std::optional<input::FocusInfo> foreground_focus() override { return chat_window(); }
  std::optional<input::FocusInfo> last_hotkey_focus() override { return std::nullopt; }
  std::optional<input::FocusInfo> saved_recording_focus() override { return std::nullopt; }
  bool recording_busy() override { return false; }
};

struct Bench {
  test::TempDir home;
  screenshot::testing::FakeCaptureFacility desktop;
  core::EventBus events;
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  LearningSegmentState segments;
  CaptureTables tables;

  Bench() {
    desktop.window_list.push_back({.id = 7, .title = "项目讨论群", .app_name = "WeChat", .pid = 42, .width = 1920,
                                   .height = 1080});
  }
  CaptureServices services() {
    return {[dir = home.path()]() -> Result<std::filesystem::path> { return dir; }, desktop, events,
            runtime.clock(), segments};
  }
  CaptureOutcome capture(CaptureTrigger trigger) {
    const CaptureServices capture_services = services();
    auto task = runtime.spawn(capture_total_recall_frame(capture_services, tables, chat_window(), trigger,
                                                         min_diff_for(trigger)));
    runtime.run_until_idle();
    return *std::move(task).join();
  }
};

void BM_StoredFullHdFrame(benchmark::State& state) {
  Bench bench;
  std::uint8_t seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.desktop.window_pictures[7] = chat_picture(++seed);
    state.ResumeTiming();
    if (!std::holds_alternative<CaptureStored>(bench.capture(CaptureTrigger::window_focus))) {
      state.SkipWithError("the frame was not stored");
      break;
    }
  }
}
BENCHMARK(BM_StoredFullHdFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_UnchangedFullHdFrameSkipped(benchmark::State& state) {
  Bench bench;
  bench.desktop.window_pictures[7] = chat_picture(1);
  (void)bench.capture(CaptureTrigger::click);
  for (auto _ : state) {
    if (!std::holds_alternative<CaptureSkipped>(bench.capture(CaptureTrigger::click))) {
      state.SkipWithError("the unchanged frame was not skipped");
      break;
    }
  }
}
BENCHMARK(BM_UnchangedFullHdFrameSkipped)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_IdleObserverTick(benchmark::State& state) {
  Bench bench;
  IdleHost host;
  ObserverChannels channels;
  ObserverRun run;
  const ObserverServices services{host, channels, bench.services()};
  run.triggers.window_key = "WeChat:项目讨论群";  // the window is known: nothing to capture
  const double cpu_before = process_cpu_seconds();
  for (auto _ : state) {
    auto task = bench.runtime.spawn(run_observer_tick(services, run));
    bench.runtime.run_until_idle();
    (void)std::move(task).join();
  }
  const double cpu_per_tick = (process_cpu_seconds() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["core_percent"] = 100.0 * cpu_per_tick / std::chrono::duration<double>(kObserverTick).count();
}
BENCHMARK(BM_IdleObserverTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
