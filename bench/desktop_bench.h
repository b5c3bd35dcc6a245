#pragma once
// What the benchmarks that start real windows share: the build tree's
// programs and one private X display for the whole benchmark program.
#include <filesystem>
#include <string>

#include "support/x_display.h"

namespace orvane::bench {

// A program of this build tree, named relative to its root ("src/orvane").
inline std::filesystem::path built(const std::string& relative) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / relative;
}

// Xvfb without a window manager, started on first use.
inline test::XDisplay& bench_display() {
  static test::XDisplay instance(false);
  return instance;
}

}  // namespace orvane::bench
