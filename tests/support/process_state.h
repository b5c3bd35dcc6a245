#pragma once
// Whether a process has ended, for tests that check nothing is left running.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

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

// The process's arguments as /proc shows them (NUL-separated); empty once it
// has ended, which it may do while this reads (a plain stream throws then).
inline std::string command_line_of(pid_t pid) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

}  // namespace orvane::test
