// The transcription history at 10,000, 50,000 and 100,000 records. Goals:
// reading it at start-up (load) under 300 ms at 100,000 records; saving one
// dictation into the loaded history (append: its audio, the journal line and
// the journal's one sync) under 5 ms plus that sync, whatever the length;
// get_transcriptions from memory at 1,000, 10,000 and 100,000 records under
// 250 ms at the largest and growing with the records.
//
// peak_rss_mb is the process's peak resident size after the benchmark, the
// mapped history file included (twice while a reload holds the old and the
// new mapping); rss_anon_mb its own memory at the end; faults_per_call the
// page faults of one get_transcriptions (its reply's fresh pages). The
// history file is built in a child process so that only reading counts. Run
// one length per process for a figure of that length alone:
//   orvane_bench_history_store --benchmark_filter='/100000(/|$)'
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config_dir.h"
#include "history/live_store.h"
#include "history/store.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane;

history::TranscriptionRecord sample_record(int i) {
  history::TranscriptionRecord r;
  r.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
  r.text = "今天下午三点和产品团队开会，讨论第" + std::to_string(i) + "版的发布计划。";
  r.original_text = r.text;
  r.ai_corrected_text = r.text;
  r.ai_token_usage = history::TokenUsage{180, 40, 220, 0.25};
  r.ai_duration_ms = 420;
  r.ai_model = "MiniMax-M3";
  r.asr_provider = "sensevoice";
  r.asr_model = "sense-voice-small";
  r.asr_duration_ms = 230;
  r.timestamp = 1765950000 + i;
  r.audio_file = "recordings/" + std::to_string(r.timestamp) + "_" + r.id + ".wav";
  r.duration_ms = 3200;
  input::FocusInfo focus;
  focus.app_name = "Code";
  focus.app_executable = "/usr/bin/code";
  focus.app_pid = 4242;
  focus.window_title = "main.cpp - orvane";
  r.focus_info = focus;
  return r;
}

// A configuration folder holding a history of `count` records.
struct History {
  fs::path base = fs::temp_directory_path() / ("orvane-bench-history-" + std::to_string(::getpid()));
  core::ScopedConfigBaseOverride override_{base};
  fs::path config_dir = *core::app_config_dir();

  explicit History(int count) {
    const pid_t child = ::fork();
    if (child == 0) {
      history::TranscriptionStore store;
      for (int i = count - 1; i >= 0; --i) store.records.push_back(sample_record(i));
      ::_exit(history::write_transcriptions_atomic(history::transcriptions_path(config_dir), store) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ~History() { fs::remove_all(base); }

  // Makes the next read go to the disk, as at a start.
  void touch() const {
    fs::last_write_time(history::transcriptions_path(config_dir), fs::file_time_type::clock::now());
  }
};

long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void report_peak(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // Of what is resident now, the process's own memory, without the mapped
  // history file (which the page cache holds and shares).
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("RssAnon:")) state.counters["rss_anon_mb"] = std::stod(line.substr(8)) / 1024.0;
  }
}

void BM_Load(benchmark::State& state) {
  History history(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    history.touch();
    state.ResumeTiming();
    std::size_t count = 0;
    auto read = history::read_history(history.config_dir,
                                      [&](const history::LiveHistory& live) { count = live.records.size(); });
    if (!read || count != static_cast<std::size_t>(state.range(0))) state.SkipWithError("load failed");
  }
  report_peak(state);
}
BENCHMARK(BM_Load)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AppendOne(benchmark::State& state) {
  History history(static_cast<int>(state.range(0)));
  history::TranscriptionSaveRequest request;
  request.text = "追加一条记录";
  request.audio = std::string(44 + 96000 * 3, 'a');  // three seconds of audio
  // The history is in memory before the first append, as it is after start-up.
  if (!history::read_history(history.config_dir, [](const history::LiveHistory&) {})) state.SkipWithError("load failed");
  for (auto _ : state) {
    auto record = history::append_transcription_record(history.config_dir, request);
    if (!record) state.SkipWithError("append failed");
  }
  report_peak(state);
}
BENCHMARK(BM_AppendOne)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_GetTranscriptions(benchmark::State& state) {
  History history(static_cast<int>(state.range(0)));
  if (!history::read_history(history.config_dir, [](const history::LiveHistory&) {})) state.SkipWithError("load failed");
  const long faults_before = minor_faults();
  for (auto _ : state) {
    auto text = history::load_transcription_store_compact();
    if (!text) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(text);
  }
  state.counters["faults_per_call"] =
      static_cast<double>(minor_faults() - faults_before) / static_cast<double>(state.iterations());
  report_peak(state);
}
// Timed by the clock: a large history is written on several threads.
BENCHMARK(BM_GetTranscriptions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
