#pragma once
// A private X display for desktop tests: Xvfb, and openbox on it when the
// test needs real focus changes (pastes and typed keys reach the focused
// window only under a window manager). Sets DISPLAY for the process.
#include <sys/types.h>

#include <string>

#include "support/temp_dir.h"

namespace orvane::test {

class XDisplay {
 public:
  // Check ready() before use; a display that did not start leaves it false.
  explicit XDisplay(bool with_window_manager);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }

 private:
  TempDir home_;
  std::string name_;
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  bool ready_ = false;
};

}  // namespace orvane::test
