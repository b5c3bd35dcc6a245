// The episode store at a year's scale: 2,000 episodes of 100 events each
// over 365 day files, with their 200,000 events in the event store.
// Goals: recording one event under 5 ms; listing the 500 newest episodes
// with their events under 1.5 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <string>

#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_json.h"
#include "total_recall/store_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kEpisodes = 2000;
constexpr int kEventsPerEpisode = 100;
constexpr int kDays = 365;
constexpr std::int64_t kFirstDayMs = bench::kTotalRecallFirstDayMs;
using bench::kDayMs;
constexpr std::int64_t kEventGapMs = 10'000;

// A configuration folder holding the year's episodes and events, made once;
// the last episode is the open one.
struct Store {
  Store() : config(fs::temp_directory_path() / ("orvane-bench-episodes-" + std::to_string(::getpid()))) {
    // Day files by UTC date, as the episodes below are laid out.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    fs::create_directories(total_recall_events_dir(config));
    fs::create_directories(episodes_dir(config));
    std::string events_text;
    std::string episodes_text;
    int day = -1;
    auto flush = [&] {
      if (day < 0) return;
      const std::int64_t day_ms = kFirstDayMs + day * kDayMs;
      std::ofstream(event_day_file_path(config, day_ms), std::ios::binary) << events_text;
      std::ofstream(episode_day_file_path(config, day_ms), std::ios::binary) << episodes_text;
      events_text.clear();
      episodes_text.clear();
    };
    for (int e = 0; e < kEpisodes; ++e) {
      const int episode_day = e * kDays / kEpisodes;
      if (episode_day != day) {
        flush();
        day = episode_day;
      }
      // Episodes of a day an hour apart.
      const std::int64_t start = kFirstDayMs + day * kDayMs + (e - day * kEpisodes / kDays) * 3'600'000LL;
      StoredEpisode episode{"WeChat:" + std::to_string(start), "WeChat", "WeChat", start, start, {}, "completed",
                            "boundary", "run-" + std::to_string(e), std::nullopt};
      for (int i = 0; i < kEventsPerEpisode; ++i) {
        const auto event = bench::sample_total_recall_event(start + i * kEventGapMs, e * kEventsPerEpisode + i);
        events_text += json::write_compact(event) + "\n";
        episode.event_ids.push_back(event.id);
        episode.end_ms = event.timestamp_ms;
      }
      if (e == kEpisodes - 1) {
        episode.status = kEpisodeOpen;
        episode.closed_reason.reset();
        last_open = episode;
      }
      episodes_text += json::write_compact(episode) + "\n";
    }
    flush();
    (void)write_current_episode(config, last_open);
    (void)write_legacy_migration_marker(config);
  }
  ~Store() { fs::remove_all(config); }
  fs::path config;
  StoredEpisode last_open;
};

Store& store() {
  static Store shared;
  return shared;
}

void BM_RecordOneEvent(benchmark::State& state) {
  const Store& year = store();
  int n = 0;
  std::int64_t at = year.last_open.end_ms;
  (void)load_archived_episodes(year.config);  // the day files parsed once, as after the first frame
  for (auto _ : state) {
    at += kEventGapMs;
    const auto event = bench::sample_total_recall_event(at, kEpisodes * kEventsPerEpisode + n++);
    auto update = record_event_in_episode(year.config, event);
    if (!update || update->closed_episode) state.SkipWithError("recording failed");
  }
}
BENCHMARK(BM_RecordOneEvent)->Unit(benchmark::kMillisecond);

void BM_List500EpisodesWithEvents(benchmark::State& state) {
  const fs::path& config = store().config;
  for (auto _ : state) {
    auto episodes = list_episode_summaries(config, 500);
    if (!episodes || episodes->size() != 500 || episodes->back().events.size() != kEventsPerEpisode) {
      state.SkipWithError("listing failed");
    }
    benchmark::DoNotOptimize(episodes);
  }
}
BENCHMARK(BM_List500EpisodesWithEvents)->Unit(benchmark::kMillisecond);

}  // namespace
