// The registry's sanitiser on hostile tool outputs (goal: under 20 ms for
// 1 MB of "data:" repeated without a ";", which a backtracking search of the
// data-URL pattern takes seconds over), and on 1 MB of ordinary log text
// holding two screenshots as data URLs.
#include <benchmark/benchmark.h>

#include <string>

#include "agent_tools/tool_output_budget.h"

namespace orvane::bench::agent_tools {

void BM_SanitizeDataPrefixesWithoutSemicolon(benchmark::State& state) {
  std::string output;
  while (output.size() < 1024 * 1024) output += "data:";
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::sanitize_tool_output("shell", output));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_SanitizeDataPrefixesWithoutSemicolon)->Unit(benchmark::kMillisecond);

void BM_SanitizeDataPrefixesBeforeOneSemicolon(benchmark::State& state) {
  std::string output;
  while (output.size() < 1024 * 1024) output += "data:x";
  output += ";base64,short";
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::sanitize_tool_output("shell", output));
}
BENCHMARK(BM_SanitizeDataPrefixesBeforeOneSemicolon)->Unit(benchmark::kMillisecond);

void BM_SanitizeLogWithScreenshots(benchmark::State& state) {
  std::string output;
  for (int i = 0; output.size() < 1024 * 1024; ++i) {
    output += "step " + std::to_string(i) + ": compiled module and linked it in 12 ms\n";
    if (i == 100 || i == 9000) output += "preview data:image/png;base64," + std::string(200 * 1024, 'A') + "\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::sanitize_tool_output("shell", output));
}
BENCHMARK(BM_SanitizeLogWithScreenshots)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::agent_tools
