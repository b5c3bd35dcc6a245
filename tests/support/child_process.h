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
  // false: the output pipes stayed open past the limit (something still held them).
  bool streams_closed = true;
};

// `argv`: program first. `env`: "NAME=value" entries; empty keeps ours.
ChildResult run_child(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                      const std::vector<std::string>& env = {},
                      std::chrono::milliseconds stream_limit = std::chrono::seconds(20));

}  // namespace orvane::test
