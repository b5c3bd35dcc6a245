#pragma once
// Whether a process has ended, for tests that check nothing is left running.
#include <sys/types.h>

#include <fstream>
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

}  // namespace orvane::test
