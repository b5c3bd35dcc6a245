#include "input/x11/x11_connection.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace orvane::input::x11 {
namespace {

std::mutex connections_mutex;
std::vector<Display*> connections;
XErrorHandler previous_handler = nullptr;
thread_local int errors_on_this_thread = 0;

int ignore_our_errors(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(connections_mutex);
    if (std::ranges::find(connections, display) != connections.end()) {
      ++errors_on_this_thread;
      return 0;
    }
  }
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

Result<DisplayPtr> open_display() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") != nullptr)
      return fail("global hotkeys and mouse triggers need X11: this Wayland session has no XWayland display");
    return fail("cannot open the X display");
  }
  std::lock_guard lock(connections_mutex);
  if (connections.empty() && previous_handler == nullptr) {
    previous_handler = XSetErrorHandler(ignore_our_errors);
    if (previous_handler == ignore_our_errors) previous_handler = nullptr;
  }
  connections.push_back(display.get());
  return display;
}

int our_errors_on_this_thread() { return errors_on_this_thread; }

void DisplayCloser::operator()(Display* display) const {
  if (display == nullptr) return;
  XCloseDisplay(display);
  std::lock_guard lock(connections_mutex);
  std::erase(connections, display);
}

}  // namespace orvane::input::x11
