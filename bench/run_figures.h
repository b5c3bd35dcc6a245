#pragma once
// What the benchmarks that measure against an anchor report beside their
// figures: the median of the rounds, and how busy the shared machine was.
#include <algorithm>
#include <fstream>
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

}  // namespace orvane::bench
