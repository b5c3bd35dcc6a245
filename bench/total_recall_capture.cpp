// The Total Recall capture at a full-HD window. Goals: a stored 1920 x 1080
// frame (capture, comparison, two JPEG encodings, files, event, episode)
// under 100 ms of process CPU; an unchanged frame skipped under 25 ms; the
// observer, on and idle, under 0.5 % of one core (the `core_percent` counter
// of an idle tick: its CPU over the 500 ms it stands for); and the memory of
// 60 stored frames back within 30 MB of the idle figure within 30 s of quiet
// (`back_after_s`, the resident set size read after each tick; -1: not
// within the seven seconds watched).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/events.h"
#include "core/memory_release.h"
#include "core/runtime/runtime.h"
#include "run_figures.h"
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

// The allocator as the application's main sets it, before any thread starts.
const bool arenas_limited = (core::limit_allocator_arenas(), true);

// VmRSS of this process, in MiB.
double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// The observer as the application runs it (worker threads, the blocking
// pool): 60 manual captures of a changing full-HD chat window, one a tick,
// then ticks every 500 ms while the user is in another application.
struct SwitchingHost final : ObserverHost {
  bool in_chat = false;
  std::optional<CaptureSettings> capture_settings() override { return CaptureSettings{true, {"wechat"}, {}}; }
  std::optional<input::FocusInfo> foreground_focus() override {
    if (in_chat) return chat_window();
    input::FocusInfo terminal;
    terminal.app_name = "Terminal";
    terminal.app_pid = 43;
    terminal.window_id = 8;
    return terminal;
  }
  std::optional<input::FocusInfo> last_hotkey_focus() override { return std::nullopt; }
  std::optional<input::FocusInfo> saved_recording_focus() override { return std::nullopt; }
  bool recording_busy() override { return false; }
};

void BM_CaptureMemoryComesBack(benchmark::State& state) {
  for (auto _ : state) {
    test::TempDir home;
    screenshot::testing::FakeCaptureFacility desktop;
    desktop.window_list.push_back({.id = 7, .title = "项目讨论群", .app_name = "WeChat", .pid = 42, .width = 1920,
                                   .height = 1080});
    const screenshot::RgbaImage pictures[] = {chat_picture(1), chat_picture(2)};
    desktop.window_pictures[7] = pictures[0];
    core::EventBus events;
    core::runtime::Runtime runtime;
    LearningSegmentState segments;
    SwitchingHost host;
    ObserverChannels channels;
    ObserverRun run;
    const ObserverServices services{
        host, channels,
        {[dir = home.path()]() -> Result<std::filesystem::path> { return dir; }, desktop, events, runtime.clock(),
         segments}};
    auto tick = [&] { runtime.spawn(run_observer_tick(services, run)).join(); };
    for (int i = 0; i < 4; ++i) tick();
    const double idle = resident_mib();

    for (int frame = 0; frame < 60; ++frame) {
      desktop.window_pictures[7] = pictures[frame % 2];  // same size: no new buffer
      (void)channels.requests.push({chat_window(), CaptureTrigger::manual});
      tick();
    }
    const double after_frames = resident_mib();

    // Past the quiet time after which the observer hands the free memory back.
    const auto quiet_since = std::chrono::steady_clock::now();
    double back_after = -1;
    double quiet = after_frames;
    while (std::chrono::steady_clock::now() - quiet_since < kCaptureQuietBeforeRelease + std::chrono::seconds(2)) {
      std::this_thread::sleep_for(kObserverTick);
      tick();
      quiet = resident_mib();
      if (back_after < 0 && quiet <= idle + 30) {
        back_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - quiet_since).count();
      }
    }
    state.counters["idle_mib"] = idle;
    state.counters["after_60_frames_mib"] = after_frames;
    state.counters["quiet_mib"] = quiet;
    state.counters["back_after_s"] = back_after;
    state.counters["load"] = bench::load_average();
  }
}
BENCHMARK(BM_CaptureMemoryComesBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
