#pragma once
// Whether a process has ended, for tests that check nothing is left running.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace orvane::test {

// A killed orphan may linger as a zombie of whichever process reaps orphans:
// that counts as gone.
inline bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto state = line.rfind(") ");
  return state != std::string::npos && line[state + 2] == 'Z';
}

// The processes this test process started and has not reaped yet.
inline std::set<pid_t> child_pids() {
  std::set<pid_t> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid = 0; children >> pid;) pids.insert(pid);
  }
  return pids;
}

}  // namespace orvane::test
