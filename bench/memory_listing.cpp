// Listing the memory documents (list_notes) with 100, 1,000 and 10,000 notes
// in the knowledge folder, each with a description, headings and a page of
// text: again, as when the memory page is opened once more, and with every
// note changed since the last listing, as at the first opening after a start.
// Goal: 10,000 notes listed under 100 ms, again or all changed, and at most
// 12 times the time for ten times the notes. Timed by the clock, not the
// processor time of one thread: many notes are read on several.
#include <benchmark/benchmark.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config_dir.h"
#include "memory/storage/listing.h"

namespace orvane::bench::memory_listing {

namespace fs = std::filesystem;
using namespace orvane;

struct Notes {
  explicit Notes(int count) {
    fs::create_directories(knowledge);
    std::string body;
    for (int line = 0; line < 20; ++line) body += "项目讨论的第" + std::to_string(line) + "条记录：下午三点开会，确认发布计划。\n";
    for (int i = 0; i < count; ++i) {
      std::ofstream(knowledge / ("笔记-" + std::to_string(i) + ".md"), std::ios::binary)
          << "---\ndescription: 第" << i << "篇笔记\n---\n# 会议\n" << body << "## 待办\n- 发布\n";
    }
  }
  ~Notes() { fs::remove_all(base); }
  // Every note's file changed, so that none of its kept summaries holds.
  void touch_all() const {
    for (const auto& entry : fs::directory_iterator(knowledge)) ::utimes(entry.path().c_str(), nullptr);
  }
  fs::path base = fs::temp_directory_path() / ("orvane-bench-memory-" + std::to_string(::getpid()));
  core::ScopedConfigBaseOverride override_{base};
  fs::path knowledge = *core::app_config_dir() / "memory" / "knowledge";
};

void list_and_check(benchmark::State& state) {
  auto listed = memory::list_memory_documents();
  if (!listed || listed->size() != static_cast<std::size_t>(state.range(0)) + 2) state.SkipWithError("listing failed");
  benchmark::DoNotOptimize(listed);
}

void BM_ListMemoryDocumentsAgain(benchmark::State& state) {
  const Notes notes(static_cast<int>(state.range(0)));
  list_and_check(state);
  for (auto _ : state) list_and_check(state);
}
BENCHMARK(BM_ListMemoryDocumentsAgain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListMemoryDocumentsAllChanged(benchmark::State& state) {
  const Notes notes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    notes.touch_all();
    state.ResumeTiming();
    list_and_check(state);
  }
}
BENCHMARK(BM_ListMemoryDocumentsAllChanged)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace orvane::bench::memory_listing
