#include "support/desktop/compositing_manager.h"

#include <signal.h>

#include <chrono>
#include <thread>

// Last: Xlib's macros (None, Status) would rename names of ours.
#include <X11/Xlib.h>

namespace orvane::test {

namespace compositing_manager {

using namespace std::chrono_literals;

// Polls the selection's owner until it is there (or gone) or a while passes.
bool selection_held_becomes(const std::string& display_name, bool held) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
  bool now = !held;
  for (int i = 0; i < 1000 && now != held; ++i) {
    now = XGetSelectionOwner(display, selection) != 0;
    if (now != held) std::this_thread::sleep_for(10ms);
  }
  XCloseDisplay(display);
  return now == held;
}

}  // namespace compositing_manager

bool CompositingManager::start() {
  if (child_ == nullptr) {
    child_ = std::make_unique<RunningChild>(std::vector<std::string>{"/usr/bin/xcompmgr"},
                                            std::vector<std::string>{"DISPLAY=" + display_});
  }
  return compositing_manager::selection_held_becomes(display_, true);
}

bool CompositingManager::stop() {
  if (child_ != nullptr) {
    (void)child_->stop(SIGTERM, std::chrono::seconds(10));
    child_.reset();
  }
  return compositing_manager::selection_held_becomes(display_, false);
}

}  // namespace orvane::test
