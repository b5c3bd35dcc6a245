#pragma once
// A private X display for desktop tests: Xvfb, and openbox on it when the
// test needs real focus changes (pastes and typed keys reach the focused
// window only under a window manager). Sets DISPLAY for the process, and
// gives it a session bus first (support/session_bus.h).
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane::test {

class XDisplay {
 public:
  // Check ready() before use; a display (or its session bus) that did not start leaves it false.
  // `screen`: Xvfb's screen, width x height x depth.
  explicit XDisplay(bool with_window_manager, const std::string& screen = "1280x800x24");
  // A nested display with openbox: Xephyr in a window of `outer`. Keys typed
  // into that window (xdotool on `outer`) reach this display's clients from
  // an ordinary keyboard, not as injected XTEST events. DISPLAY names it.
  struct NestedIn {
    const XDisplay& outer;
  };
  explicit XDisplay(NestedIn nested);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }


 private:
  void start(std::vector<std::string> server, bool with_window_manager);
  TempDir home_;
  std::string name_;
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  bool ready_ = false;
};

// True once the window manager of DISPLAY's display has managed `window` (an
// X window id): put it into a frame of its own and shown it, as it does every
// window a user sees. Waits up to `limit`.
bool managed_by_window_manager(unsigned long window, std::chrono::milliseconds limit);

}  // namespace orvane::test
