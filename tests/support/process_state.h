#pragma once
// Whether a process has ended, for tests that check nothing is left running.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The children of `parent`, ended or not: a zombie stays on its parent's
// list until the parent reaps it.
inline std::set<pid_t> children_of(pid_t parent) {
  std::set<pid_t> pids;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(parent) + "/task";
  for (std::filesystem::directory_iterator task(tasks, error), end; !error && task != end; task.increment(error)) {
    std::ifstream children(task->path() / "children");
    for (pid_t pid = 0; children >> pid;) pids.insert(pid);
  }
  return pids;
}

// The process's command name (its first 15 characters), which a zombie keeps; empty once reaped.
inline std::string command_name_of(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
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

// The processes below `root` (at any depth) that have not ended, with their
// command names (the kernel keeps their first 15 characters: "WebKitWebProces").
inline std::vector<std::pair<pid_t, std::string>> descendants(pid_t root) {
  std::map<pid_t, pid_t> parent_of;
  std::map<pid_t, std::string> name_of;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (state == 'Z') continue;  // ended, not yet reaped
    parent_of[std::stoi(pid)] = parent;
    name_of[std::stoi(pid)] = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
  }
  std::vector<std::pair<pid_t, std::string>> found;
  for (const auto& [pid, name] : name_of) {
    for (pid_t up = parent_of[pid]; up > 1; up = parent_of[up]) {
      if (up == root) {
        found.emplace_back(pid, name);
        break;
      }
    }
  }
  return found;
}

// The processes below `root` whose command name is `comm`.
inline std::vector<pid_t> descendants_named(pid_t root, const std::string& comm) {
  std::vector<pid_t> found;
  for (const auto& [pid, name] : descendants(root)) {
    if (name == comm) found.push_back(pid);
  }
  return found;
}

// The processor time (user and system) `pid` has used so far, in ms; 0 once it is gone.
inline double cpu_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  // After the name: the state (field 3) ... utime and stime (fields 14 and 15).
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field) rest >> skipped;
  double user = 0, system = 0;
  rest >> user >> system;
  return (user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace orvane::test
