// The content check of what a tool hands the model, on the largest file
// read_file shows: 5 MB of a search's hits, each line with a link and a
// JSON member (goal: under 2 s; a URL's user information looked for back to
// the start of the text took 52 s).
#include <benchmark/benchmark.h>

#include <string>

#include "agent/secret_filters.h"

namespace orvane::bench::secret_filters {

void BM_ScreenFiveMegabytesOfSearchHitsWithLinks(benchmark::State& state) {
  std::string text;
  while (text.size() < 5 * 1024 * 1024) {
    text += "src/app/main.ts:12:  const value = compute(a, b); // https://example.com/x?y=1 \"name\": \"v\"\n"
            "PASSWORD_MIN_LENGTH=12\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::screened_for_model(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScreenFiveMegabytesOfSearchHitsWithLinks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace orvane::bench::secret_filters
