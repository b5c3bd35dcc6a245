// The Total Recall store at a year's scale: 100,000 events over 50 day files.
// Goals: listing them all under 500 ms; one append under 1 ms; the statistics
// after one append under 20 ms; one 1920 x 1080 frame comparison under 5 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/event_json.h"
#include "total_recall/event_stats.h"
#include "total_recall/event_store.h"
#include "total_recall/frame_compare/frame_comparer.h"
#include "total_recall/store_paths.h"

namespace orvane::bench::total_recall_store {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kDays = 50;
constexpr int kEventsPerDay = 2000;
constexpr std::int64_t kFirstDayMs = bench::kTotalRecallFirstDayMs;
using bench::kDayMs;
constexpr auto& sample_event = bench::sample_total_recall_event;

// A configuration folder holding the year's store, made once.
struct Store {
  Store() : config(fs::temp_directory_path() / ("orvane-bench-total-recall-" + std::to_string(::getpid()))) {
    fs::create_directories(total_recall_events_dir(config));
    for (int day = 0; day < kDays; ++day) {
      const std::int64_t start = kFirstDayMs + day * kDayMs;
      std::string text;
      for (int i = 0; i < kEventsPerDay; ++i) text += json::write_compact(sample_event(start + i * 10'000, i)) + "\n";
      std::ofstream(event_day_file_path(config, start), std::ios::binary) << text;
    }
  }
  ~Store() { fs::remove_all(config); }
  fs::path config;
};

Store& store() {
  static Store shared;
  return shared;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void BM_ListAllEvents(benchmark::State& state) {
  const fs::path& config = store().config;
  for (auto _ : state) {
    auto events = load_total_recall_events(config, 0);
    if (!events || events->size() != kDays * kEventsPerDay) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_ListAllEvents)->Unit(benchmark::kMillisecond);

void BM_AppendOneEvent(benchmark::State& state) {
  // A store of its own, so that today's file of the year's store stays a day's size.
  const fs::path config = store().config / "append-only";
  int n = 0;
  for (auto _ : state) {
    if (!append_total_recall_event(config, sample_event(now_ms(), n++))) state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendOneEvent)->Unit(benchmark::kMicrosecond);

void BM_StatisticsAfterOneAppend(benchmark::State& state) {
  const fs::path& config = store().config;
  // Today so far: a busy day's 2,000 frames.
  for (int i = 0; i < kEventsPerDay; ++i) (void)append_total_recall_event(config, sample_event(now_ms(), i));
  compute_total_recall_stats(config);
  int n = kEventsPerDay;
  for (auto _ : state) {
    if (!append_total_recall_event(config, sample_event(now_ms(), n++))) state.SkipWithError("append failed");
    benchmark::DoNotOptimize(compute_total_recall_stats(config));
  }
}
BENCHMARK(BM_StatisticsAfterOneAppend)->Unit(benchmark::kMillisecond);

void BM_CompareFullHdFrame(benchmark::State& state) {
  screenshot::RgbaImage frames[2];
  for (int f = 0; f < 2; ++f) {
    frames[f] = {1920, 1080, std::vector<std::uint8_t>(1920 * 1080 * 4)};
    for (std::size_t i = 0; i < frames[f].pixels.size(); ++i) frames[f].pixels[i] = static_cast<std::uint8_t>(i * 7 + f * 13);
  }
  FrameComparerStore comparers;
  int f = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compare_window_frame(comparers, "WeChat:项目讨论群", frames[f ^= 1], 0.01));
  }
}
BENCHMARK(BM_CompareFullHdFrame)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_store
