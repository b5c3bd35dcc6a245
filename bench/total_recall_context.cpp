// The two Total Recall context tools on a year's store: 2,000 episodes of
// 100 events each over 365 day files, 200,000 events, the newest episode's
// screenshots on disk. Goals: a search that visits every episode under
// 1 s; the voice assistant's look at the key press under 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent_tools/total_recall_context/latest_segment.h"
#include "agent_tools/total_recall_context/total_recall_context_tool.h"
#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/event_json.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_root.h"

namespace orvane::bench::total_recall_context {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kEpisodes = 2000;
constexpr int kEventsPerEpisode = 100;
constexpr int kEpisodesPerDay = 6;  // 2,000 episodes fill about a year
using bench::kDayMs;
constexpr std::int64_t kEventGapMs = 10'000;

// Written once as day files; the newest episode's frames get screenshot files.
struct YearStore {
  YearStore() : config(fs::temp_directory_path() / ("orvane-bench-recall-context-" + std::to_string(::getpid()))) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    fs::create_directories(total_recall_events_dir(config));
    fs::create_directories(episodes_dir(config));
    fs::create_directories(total_recall_root(config) / "assets" / "2024-01-01");
    for (int day = 0; day * kEpisodesPerDay < kEpisodes; ++day) {
      std::string events_text;
      std::string episodes_text;
      const std::int64_t day_ms = bench::kTotalRecallFirstDayMs + day * kDayMs;
      for (int e = day * kEpisodesPerDay; e < std::min(kEpisodes, (day + 1) * kEpisodesPerDay); ++e) {
        const std::int64_t start = day_ms + (e % kEpisodesPerDay) * 3'600'000LL;
        StoredEpisode episode{.id = "WeChat:" + std::to_string(start), .activity_key = "WeChat", .app = "WeChat",
                              .start_ms = start, .end_ms = start, .status = "closed"};
        for (int i = 0; i < kEventsPerEpisode; ++i) {
          const auto event = bench::sample_total_recall_event(start + i * kEventGapMs, e * kEventsPerEpisode + i);
          events_text += json::write_compact(event) + "\n";
          episode.event_ids.push_back(event.id);
          episode.end_ms = event.timestamp_ms;
          if (e == kEpisodes - 1) std::ofstream(config / event.screenshot_path, std::ios::binary) << "jpeg";
        }
        newest_end_ms = episode.end_ms;
        episodes_text += json::write_compact(episode) + "\n";
      }
      std::ofstream(event_day_file_path(config, day_ms), std::ios::binary) << events_text;
      std::ofstream(episode_day_file_path(config, day_ms), std::ios::binary) << episodes_text;
    }
    (void)write_legacy_migration_marker(config);
  }
  ~YearStore() { fs::remove_all(config); }
  fs::path config;
  std::int64_t newest_end_ms = 0;
};

YearStore& year() {
  static YearStore shared;
  return shared;
}

// A keyword found nowhere: every episode is visited and its summary looked up.
void BM_SearchEveryEpisode(benchmark::State& state) {
  const fs::path& config = year().config;
  const json::Value arguments{{"mode", "search"}, {"query", "nowhere-to-be-found"}};
  for (auto _ : state) {
    auto result = agent::execute_total_recall_context(arguments, config);
    if (!result) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SearchEveryEpisode)->Unit(benchmark::kMillisecond);

void BM_PreflightAtTheKeyPress(benchmark::State& state) {
  const YearStore& store = year();
  for (auto _ : state) {
    auto hint = agent::preflight_latest_segment(store.config, store.newest_end_ms + 60'000, std::nullopt);
    if (!hint || !*hint || (*hint)->image_count != kEventsPerEpisode) state.SkipWithError("no segment found");
    benchmark::DoNotOptimize(hint);
  }
}
BENCHMARK(BM_PreflightAtTheKeyPress)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_context
