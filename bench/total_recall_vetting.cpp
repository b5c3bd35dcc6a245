// One learn_dictionary call of 50 proposals against a year's store (100,000
// events over 50 day files) and a 5,000-line dictionary. Goal: under 200 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "json/read_write.h"
#include "total_recall_sample.h"
#include "total_recall/event_json.h"
#include "total_recall/learning/dictionary_learning.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/store_paths.h"

namespace orvane::bench::total_recall_vetting {

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::total_recall;

constexpr int kDays = 50;
constexpr int kEventsPerDay = 2000;
using bench::kDayMs;
using bench::kTotalRecallFirstDayMs;

// Pastes and sends in turn, so every proposal has its evidence.
TotalRecallEvent sample_event(std::int64_t timestamp_ms, int n) {
  TotalRecallEvent event = bench::sample_total_recall_event(timestamp_ms, n);
  // Even n is a paste and odd n a send, so two neighbouring events make one pair of both kinds.
  event.trigger = n % 2 == 0 ? CaptureTrigger::voice_input_paste : CaptureTrigger::enter_send;
  return event;
}

struct Store {
  Store() : config(fs::temp_directory_path() / ("orvane-bench-vetting-" + std::to_string(::getpid()))) {
    fs::create_directories(total_recall_events_dir(config));
    for (int day = 0; day < kDays; ++day) {
      const std::int64_t start = kTotalRecallFirstDayMs + day * kDayMs;
      std::string text;
      for (int i = 0; i < kEventsPerDay; ++i) {
        const TotalRecallEvent event = sample_event(start + i * 10'000, i);
        // Takes the first 100 ids of day 25 in the order they are written. The order matters: an
        // even index in the list is a paste and the odd one after it a send, which the benchmark
        // relies on when it hands out pairs.
        if (day == kDays / 2 && i < 100) evidence.push_back(event.id);
        text += json::write_compact(event) + "\n";
      }
      std::ofstream(event_day_file_path(config, start), std::ios::binary) << text;
    }
    std::string dictionary = "# 2024-01-01\n\n";
    // Term0 to Term4999 share no word with the proposals, which use the stems Word and Orvane.
    for (int i = 0; i < 5000; ++i) dictionary += "Term" + std::to_string(i) + "\n";
    // An output stream creates no folders, so this one must exist before the dictionary is opened.
    fs::create_directories(config / "memory");
    std::ofstream(config / "memory" / "dictionary.md", std::ios::binary) << dictionary;
  }
  ~Store() { fs::remove_all(config); }

  fs::path config;
  std::vector<std::string> evidence;  // pastes and sends of one day
};

void BM_LearnDictionary50Proposals(benchmark::State& state) {
  Store store;
  std::vector<learning::TotalRecallLearningCandidate> proposals;
  for (int i = 0; i < 50; ++i) {
    learning::TotalRecallLearningCandidate candidate;
    // Odd i gives a correction such as "欧文1 -> Orvane1", even i a plain word such as "Word0": 25
    // of each.
    candidate.new_content = i % 2 ? "欧文" + std::to_string(i) + " -> Orvane" + std::to_string(i) : "Word" + std::to_string(i);
    candidate.claim = "产品名，用户改成了正确写法";
    // Proposal i cites ids 2i and 2i + 1. Proposal 49 takes 98 and 99, so the 50 proposals use up
    // the 100 ids with none cited twice; more proposals would need more evidence collected in the
    // store.
    candidate.evidence_ids = {store.evidence[static_cast<std::size_t>(2 * i)],
                              store.evidence[static_cast<std::size_t>(2 * i + 1)]};
    proposals.push_back(std::move(candidate));
  }
  // The run's episode: the day's pastes and sends the proposals cite.
  const learning::ReadEpisodeArgs episode{.segment_id = "seg", .start_ms = 0, .end_ms = 0, .event_ids = store.evidence};
  const fs::path dictionary = store.config / "memory" / "dictionary.md";
  std::string original;
  {
    // The inner scope closes this reader before the loop opens the same file for writing.
    std::ifstream in(dictionary, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the starting text back, untimed, so that each round meets the same 5,000 terms whatever
    // the round before wrote. Opening for output truncates the file, and the temporary closes it
    // before the timed call.
    std::ofstream(dictionary, std::ios::binary) << original;
    // Clears the candidates file of the segment the episode names. In the first round there may be
    // none, and removing a missing file is not an error.
    fs::remove(learning::total_recall_candidates_path(store.config, learning::total_recall_file_stem("seg")));
    state.ResumeTiming();
    auto outcome = learning::apply_learn_dictionary_ops(store.config, episode, proposals);
    // A call that succeeds but writes nothing also ends the benchmark, since its time would not be
    // that of applying proposals.
    if (!outcome || outcome->memory_writes.empty()) {
      state.SkipWithError("the call applied nothing");
      break;
    }
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_LearnDictionary50Proposals)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_vetting
