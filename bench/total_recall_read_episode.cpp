// The learning agent's read_episode over a 2,000-event segment among a
// year's 100,000 events (50 day files), as a run calls it: arguments read,
// the day files scanned on the blocking pool, the document written.
// Goal: under 150 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "agent_tools/total_recall_learning/learning_tools.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/event_json.h"
#include "total_recall/store_paths.h"

namespace orvane::bench::total_recall_read_episode {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kDays = 50;
constexpr int kEventsPerDay = 2000;
constexpr std::int64_t kFirstDayMs = bench::kTotalRecallFirstDayMs;
using bench::kDayMs;
// At ten seconds apart, 2,000 events span 1,999 steps, or 19,990,000 ms (about five and a half
// hours), so one day's events end well before the next day's start kDayMs later.
constexpr std::int64_t kStepMs = 10'000;

TotalRecallEvent sample_event(std::int64_t timestamp_ms, int n) {
  TotalRecallEvent event = bench::sample_total_recall_event(timestamp_ms, n);
  // Multiples of 7 become app switches: n = 0, 7, 14 and so on up to 1995, which is 286 of a day's
  // 2,000.
  event.trigger = n % 7 == 0 ? CaptureTrigger::app_switch : CaptureTrigger::typing_pause;
  event.frame_hash = static_cast<std::uint64_t>(n);
  return event;
}

struct Store {
  // The process id in the folder name keeps two runs at once from sharing, and then deleting, one
  // store.
  Store() : config(fs::temp_directory_path() / ("orvane-bench-read-episode-" + std::to_string(::getpid()))) {
    fs::create_directories(total_recall_events_dir(config));
    for (int day = 0; day < kDays; ++day) {
      const std::int64_t start = kFirstDayMs + day * kDayMs;
      std::string text;
      for (int i = 0; i < kEventsPerDay; ++i) text += json::write_compact(sample_event(start + i * kStepMs, i)) + "\n";
      // The temporary stream closes at the end of this statement, so a day's file is complete
      // before the next one is begun.
      std::ofstream(event_day_file_path(config, start), std::ios::binary) << text;
    }
  }
  ~Store() { fs::remove_all(config); }
  fs::path config;
};

void BM_ReadEpisodeOf2000Events(benchmark::State& state) {
  // Declared before the runtime and so destroyed after it: the folder is removed only once the
  // runtime is gone.
  Store store;
  core::runtime::Runtime runtime({.worker_threads = 1});
  // Day 25 of 0 to 49, which leaves 25 day files before the segment and 24 after it.
  const std::int64_t segment_start = kFirstDayMs + (kDays / 2) * kDayMs;
  // The last event's own timestamp, 1,999 steps after the first, not the end of the step that
  // follows it.
  const std::int64_t segment_end = segment_start + (kEventsPerDay - 1) * kStepMs;
  const auto tool = agent::make_read_episode_tool(
      {.episode = {.segment_id = "seg-bench", .start_ms = segment_start, .end_ms = segment_end, .event_ids = {}},
       .run_id = "run-bench"});
  auto context = std::make_shared<agent::ToolContext>();
  context->data_dir = store.config;
  const json::Value arguments = {{"segment_id", "seg-bench"}, {"start_ms", segment_start}, {"end_ms", segment_end}};
  std::size_t output_size = 0;
  for (auto _ : state) {
    auto task = runtime.spawn(tool->execute(arguments, context));
    runtime.run_until_idle();
    auto outcome = *std::move(task).join();
    if (!outcome) {
      state.SkipWithError(outcome.error().c_str());
      return;
    }
    output_size = outcome->output.size();
  }
  state.counters["document_bytes"] = static_cast<double>(output_size);
}
BENCHMARK(BM_ReadEpisodeOf2000Events)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_read_episode
