#pragma once
// A process and the processes it started, read from /proc: what the
// benchmarks of real windows count a program's web processes by.
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::bench {

// Every process below `pid` (children, their children, ...).
inline std::vector<pid_t> descendants(pid_t pid) {
  std::vector<pid_t> found;
  std::vector<pid_t> pending{pid};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; list >> child;) {
      found.push_back(child);
      pending.push_back(child);
    }
  }
  return found;
}

// The processor time `pid` has used so far (user and system), in ms; 0 once it is gone.
inline double cpu_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The fields after the command's closing parenthesis start at the third (state).
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int number = 3; number < 14 && fields >> field; ++number) {
  }
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The processor time, in ms, that the web processes below `pid` have used so far.
inline double web_processes_cpu_ms(pid_t pid) {
  double total = 0;
  for (const pid_t one : descendants(pid)) {
    std::string name;
    std::ifstream("/proc/" + std::to_string(one) + "/comm") >> name;
    // The kernel keeps 15 characters of a command's name.
    if (name == std::string("WebKitWebProcess").substr(0, 15)) total += cpu_ms(one);
  }
  return total;
}

}  // namespace orvane::bench
