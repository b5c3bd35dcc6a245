// The transcription history at 10,000 records: loading it for display (goal:
// under 100 ms) and appending one dictation with its audio and the atomic
// rewrite of transcriptions.json (goal: under 10 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/atomic_file.h"
#include "core/config_dir.h"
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

// A configuration folder holding a 10,000-record history.
struct History {
  fs::path base = fs::temp_directory_path() / ("orvane-bench-history-" + std::to_string(::getpid()));
  core::ScopedConfigBaseOverride override_{base};
  fs::path config_dir = *core::app_config_dir();

  History() {
    history::TranscriptionStore store;
    for (int i = 0; i < 10000; ++i) store.records.push_back(sample_record(i));
    (void)history::write_transcriptions_atomic(history::transcriptions_path(config_dir), store);
  }
  ~History() { fs::remove_all(base); }
};

void BM_LoadTenThousandRecords(benchmark::State& state) {
  History history;
  for (auto _ : state) {
    auto store = history::load_transcription_store();
    if (!store || store->records.size() != 10000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_LoadTenThousandRecords)->Unit(benchmark::kMillisecond);

void BM_AppendToTenThousandRecords(benchmark::State& state) {
  History history;
  history::TranscriptionSaveRequest request;
  request.text = "追加一条记录";
  request.audio = std::string(44 + 96000 * 3, 'a');  // three seconds of audio
  for (auto _ : state) {
    auto record = history::append_transcription_record(history.config_dir, request);
    if (!record) state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendToTenThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

namespace {

void BM_ParseTenThousandRecords(benchmark::State& state) {
  History history;
  for (auto _ : state) {
    auto store = history::parse_transcription_store(history::transcriptions_path(history.config_dir));
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_ParseTenThousandRecords)->Unit(benchmark::kMillisecond);

void BM_WriteTenThousandRecords(benchmark::State& state) {
  History history;
  auto store = *history::parse_transcription_store(history::transcriptions_path(history.config_dir));
  for (auto _ : state) {
    auto written = history::write_transcriptions_atomic(history::transcriptions_path(history.config_dir), store);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_WriteTenThousandRecords)->Unit(benchmark::kMillisecond);

void BM_SerializeTenThousandRecords(benchmark::State& state) {
  History history;
  auto store = *history::parse_transcription_store(history::transcriptions_path(history.config_dir));
  for (auto _ : state) benchmark::DoNotOptimize(history::write_store_pretty(store));
}
BENCHMARK(BM_SerializeTenThousandRecords)->Unit(benchmark::kMillisecond);

}  // namespace
