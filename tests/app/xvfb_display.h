#pragma once
// A private Xvfb display for tests that start the desktop application.
#include <sys/types.h>

#include <string>

namespace orvane::test {

class XvfbDisplay {
 public:
  XvfbDisplay();  // display() is empty when Xvfb could not start
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace orvane::test
