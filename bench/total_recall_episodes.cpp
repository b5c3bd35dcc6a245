// The episode store at 200, 2,000 and 20,000 episodes of 25 events each,
// five or six a day (about a month, a year and ten years of day files), with
// their events in the event store. Goals: recording one event under 3 ms
// whatever the store's age; listing the 500 newest episodes with their events,
// and reading one, within 1.5 times from 2,000 to 20,000 episodes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_json.h"
#include "total_recall/store_paths.h"

namespace orvane::bench::total_recall_episodes {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kEpisodesAYear = 2000;
constexpr int kEventsPerEpisode = 25;
constexpr std::int64_t kFirstDayMs = bench::kTotalRecallFirstDayMs;
using bench::kDayMs;
constexpr std::int64_t kEventGapMs = 10'000;

// A configuration folder holding that many episodes and their events, made
// once; the last episode is the open one.
struct Store {
  explicit Store(int episodes)
      : config(fs::temp_directory_path() /
               ("orvane-bench-episodes-" + std::to_string(::getpid()) + "-" + std::to_string(episodes))),
        count(episodes) {
    const int days = std::max(1, episodes * 365 / kEpisodesAYear);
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
    for (int e = 0; e < episodes; ++e) {
      const int episode_day = static_cast<int>(static_cast<std::int64_t>(e) * days / episodes);
      if (episode_day != day) {
        flush();
        day = episode_day;
      }
      // Episodes of a day an hour apart.
      const std::int64_t start = kFirstDayMs + day * kDayMs + (e - static_cast<std::int64_t>(day) * episodes / days) * 3'600'000LL;
      StoredEpisode episode{"WeChat:" + std::to_string(start), "WeChat", "WeChat", start, start, {}, "completed",
                            "boundary", "run-" + std::to_string(e), std::nullopt};
      for (int i = 0; i < kEventsPerEpisode; ++i) {
        const auto event = bench::sample_total_recall_event(start + i * kEventGapMs, e * kEventsPerEpisode + i);
        events_text += json::write_compact(event) + "\n";
        episode.event_ids.push_back(event.id);
        episode.end_ms = event.timestamp_ms;
      }
      if (e == episodes - 1) {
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
  int count;
  StoredEpisode last_open;
  int recorded = 0;  // events recorded into the open episode by the benchmark
};

Store& store(std::int64_t episodes) {
  static std::map<std::int64_t, std::unique_ptr<Store>> shared;
  auto& made = shared[episodes];
  if (!made) made = std::make_unique<Store>(static_cast<int>(episodes));
  return *made;
}

void BM_RecordOneEvent(benchmark::State& state) {
  Store& year = store(state.range(0));
  std::int64_t at = year.last_open.end_ms + year.recorded * kEventGapMs;
  (void)load_archived_episodes(year.config);  // the day files parsed once, as after the first frame
  for (auto _ : state) {
    at += kEventGapMs;
    const auto event = bench::sample_total_recall_event(at, year.count * kEventsPerEpisode + year.recorded++);
    auto update = record_event_in_episode(year.config, event);
    if (!update || update->closed_episode) state.SkipWithError("recording failed");
  }
}
BENCHMARK(BM_RecordOneEvent)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_List500EpisodesWithEvents(benchmark::State& state) {
  const fs::path& config = store(state.range(0)).config;
  for (auto _ : state) {
    auto episodes = list_episode_summaries(config, 500);
    const std::size_t page = std::min<std::size_t>(500, static_cast<std::size_t>(state.range(0)));
    if (!episodes || episodes->size() != page || episodes->back().events.size() != kEventsPerEpisode) {
      state.SkipWithError("listing failed");
    }
    benchmark::DoNotOptimize(episodes);
  }
}
BENCHMARK(BM_List500EpisodesWithEvents)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One closed episode from the middle of the store, as the episode page opens it.
void BM_ReadOneEpisode(benchmark::State& state) {
  const Store& kept = store(state.range(0));
  auto listed = list_episode_summaries(kept.config, 0);
  if (!listed || listed->size() < 2) {
    state.SkipWithError("listing failed");
    return;
  }
  const std::string id = (*listed)[listed->size() / 2].id;
  for (auto _ : state) {
    auto episode = load_episode_with_events(kept.config, id);
    if (!episode || !*episode || (*episode)->events.size() != kEventsPerEpisode) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(episode);
  }
}
BENCHMARK(BM_ReadOneEpisode)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_episodes
