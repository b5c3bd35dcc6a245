#pragma once
// The process's log lines (up to debug, every target) kept for a test to
// read. The first call installs the logging facility for the rest of the
// process; call it before the code under test logs.
#include <cstddef>
#include <string>

namespace orvane::test {

class CapturedLog {
 public:
  static CapturedLog& instance();

  // Where the log ends now; `since` reads what came after it.
  std::size_t mark() const;
  std::string since(std::size_t mark) const;

 private:
  CapturedLog();
  int fd_ = -1;
};

}  // namespace orvane::test
