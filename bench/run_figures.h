#pragma once
// What the benchmarks that measure against an anchor report beside their
// figures: the median of the rounds, and how busy the shared machine was.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace orvane::bench {

inline double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// The one-minute load average (/proc/loadavg): other engineers' builds share the machine.
inline double load_average() {
  double one_minute = 0;
  std::ifstream("/proc/loadavg") >> one_minute;
  return one_minute;
}

// CI runs every benchmark only to see that it runs to its end and sets
// ORVANE_BENCH_BRIEF=1: the benchmarks of the real executable then take one
// round where their figures want several, and skip the rests that only a
// figure read after them needs.
inline bool brief_run() {
  const char* brief = std::getenv("ORVANE_BENCH_BRIEF");
  return brief != nullptr && std::string_view(brief) == "1";
}

// The rounds of a benchmark that starts the real executable each round.
inline int rounds(int wanted) { return brief_run() ? 1 : wanted; }

}  // namespace orvane::bench
