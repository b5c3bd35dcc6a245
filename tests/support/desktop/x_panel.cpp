#include "support/desktop/x_panel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace orvane::test {

struct XPanel::Connection {
  Display* display = nullptr;
  ::Window window = 0;
};

namespace x_panel {

// The height of the window manager's first work area, or -1.
long work_area_height(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom work_area = XInternAtom(display, "_NET_WORKAREA", False);
  long height = -1;
  if (XGetWindowProperty(display, DefaultRootWindow(display), work_area, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count == 4) {
    height = reinterpret_cast<long*>(data)[3];
  }
  if (data != nullptr) XFree(data);
  return height;
}

}  // namespace x_panel

XPanel::XPanel(int height) : connection_(std::make_unique<Connection>()) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  connection_->display = display;
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const int screen_height = DisplayHeight(display, screen);
  const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screen_height - height,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                              BlackPixel(display, screen));
  connection_->window = window;
  const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each edge's extent.
  const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  // Where it asks to be: window managers place a window that says nothing.
  XSizeHints place{};
  place.flags = USPosition | PPosition;
  place.x = 0;
  place.y = screen_height - height;
  XSetWMNormalHints(display, window, &place);
  XMapWindow(display, window);
  XSync(display, False);
  // The window manager takes the strut in when it manages the window.
  for (int i = 0; i < 500 && !ready_; ++i) {
    ready_ = x_panel::work_area_height(display) == screen_height - height;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

XPanel::~XPanel() {
  if (connection_->display == nullptr) return;
  if (connection_->window != 0) XDestroyWindow(connection_->display, connection_->window);
  XCloseDisplay(connection_->display);
}

}  // namespace orvane::test
