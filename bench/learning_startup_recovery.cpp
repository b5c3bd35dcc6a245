// Start-up recovery of learning runs over a runs folder of 1,000 run files.
// Goal: under 50 ms added to start-up. "finished" is the usual folder, every
// run completed or failed, which recovery only reads; "ten_stale" has ten
// runs a stopped process left learning, rewritten (and synced) each time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_steps.h"
#include "total_recall/learning/startup_recovery.h"

namespace orvane::bench::learning_startup_recovery {

namespace fs = std::filesystem;
using namespace orvane::total_recall::learning;

// The index goes into the run id and the summary address, so the files differ, while the status
// decides whether recovery has work to do. Everything else is the same in each run.
StoredLearningRun sample_run(int i, const std::string& status) {
  StoredLearningRun run;
  run.run_id = "learn_" + std::to_string(1767000000000 + i);
  run.status = status;
  run.provider = "openai";
  run.model = "gpt-4o";
  run.duration_ms = 41000;
  // Filled by position; the third number is the sum of the first two, 52000 + 1800 = 53800.
  run.usage = TotalRecallLearningUsage{52000, 1800, 53800, std::nullopt, false, 6, 9, 1200};
  run.input_stats = TotalRecallLearningInputStats{48, 16, 48};
  run.summary_uri = "recall://summary/seg-" + std::to_string(i) + ".md";
  run.memory_writes = {{"memory://dictionary.md", 2}, {"memory://knowledge/", 1}};
  run.steps = vision_memory_learning_steps({.frames_total = 48,
                                            .frames_used = 16,
                                            .submitted_images = 16,
                                            .vision_status = "completed",
                                            .artifacts_status = "completed"});
  return run;
}

// Puts 1,000 completed runs under a temporary folder that carries the process id, so two benchmark
// processes at once do not share files. The folder is removed when the benchmark function ends.
struct RunsFolder {
  fs::path config = fs::temp_directory_path() / ("orvane-bench-learning-" + std::to_string(::getpid()));
  RunsFolder() {
    for (int i = 0; i < 1000; ++i) (void)write_learning_run(config, "seg-" + std::to_string(i), sample_run(i, "completed"));
  }
  ~RunsFolder() { fs::remove_all(config); }
  // Uses the same segment names as the constructor, from seg-0 up, so it turns existing runs stale
  // rather than adding new ones. The folder stays at 1,000 runs as long as count does not exceed
  // that.
  void make_stale(int count) {
    for (int i = 0; i < count; ++i) (void)write_learning_run(config, "seg-" + std::to_string(i), sample_run(i, "learning"));
  }
};

void BM_recovery_finished(benchmark::State& state) {
  RunsFolder folder;
  for (auto _ : state) benchmark::DoNotOptimize(recover_interrupted_learning_runs(folder.config));
}
BENCHMARK(BM_recovery_finished)->Name("recovery/1000_runs/finished")->Unit(benchmark::kMillisecond);

void BM_recovery_ten_stale(benchmark::State& state) {
  RunsFolder folder;
  for (auto _ : state) {
    // Recovery settles the stale runs, so without new ones before each iteration only the first
    // would have anything to rewrite. The clock is stopped meanwhile, so that writing them is not
    // counted as recovery.
    state.PauseTiming();
    folder.make_stale(10);
    state.ResumeTiming();
    benchmark::DoNotOptimize(recover_interrupted_learning_runs(folder.config));
  }
}
BENCHMARK(BM_recovery_ten_stale)->Name("recovery/1000_runs/ten_stale")->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::learning_startup_recovery
