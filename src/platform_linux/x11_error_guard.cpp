/*
 * Puts one process-wide Xlib error handler in place that drops errors from the displays in a
 * mutex-guarded set and passes the rest to the handler it replaced.
 */
#include "platform_linux/x11_error_guard.h"

#include <mutex>
#include <set>

namespace orvane::platform::linux_desktop {

namespace {

std::mutex guarded_mutex;
std::set<Display*> guarded;
XErrorHandler previous_handler = nullptr;

int handle_error(Display* display, XErrorEvent* error) {
  {
    // Unlocked before the previous handler runs, so the mutex is not held during outside code.
    std::lock_guard lock(guarded_mutex);
    if (guarded.contains(display)) return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void ignore_protocol_errors_on(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { previous_handler = XSetErrorHandler(&handle_error); });
  std::lock_guard lock(guarded_mutex);
  guarded.insert(display);
}

void forget_display(Display* display) {
  std::lock_guard lock(guarded_mutex);
  guarded.erase(display);
}

}  // namespace orvane::platform::linux_desktop
