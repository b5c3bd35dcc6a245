#pragma once
// Runs a program to its end and collects what it wrote, for tests that start
// the real executable.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

struct ChildResult {
  int exit_code = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
  // false: the output pipes stayed open past the limit after the program
  // ended (something it left behind still held them).
  bool streams_closed = true;
  // true: the program was still running at the hang guard and was killed.
  bool hung = false;
};

// `argv`: program first. `env`: "NAME=value" entries; empty keeps ours.
// Output is read for as long as the program runs, however slow the machine:
// a program that stops reading its pipes' ends would die of SIGPIPE. Only
// `held_streams_limit` after its end counts, for pipes a background process
// it started still holds. A program still running after the hang guard (ten
// minutes) is killed and reported as `hung`.
ChildResult run_child(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                      const std::vector<std::string>& env = {},
                      std::chrono::milliseconds held_streams_limit = std::chrono::seconds(20));

}  // namespace orvane::test
