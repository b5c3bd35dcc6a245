#include "platform_linux/x11_focus.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvane::platform {

namespace x11_focus {

// The window manager's _NET_ACTIVE_WINDOW, when it keeps one.
std::optional<Window> active_window(Display* display) {
  const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data);
  std::optional<Window> window;
  if (read == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    window = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return window;
}

bool has_window_manager(Display* display) {
  return XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True) != None && active_window(display).has_value();
}

}  // namespace x11_focus

std::optional<unsigned long> x11_focused_window(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  if (auto active = x11_focus::active_window(x)) return *active == None ? std::nullopt : std::optional<unsigned long>(*active);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  if (focus == None || focus == PointerRoot) return std::nullopt;
  return focus;
}

std::optional<unsigned long> x11_window_of(GtkWidget* widget) {
  GdkWindow* gdk = widget == nullptr ? nullptr : gtk_widget_get_window(widget);
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  return gdk_x11_window_get_xid(gdk);
}

std::uint32_t x11_server_time(GtkWidget* widget) {
  GdkWindow* gdk = widget == nullptr ? nullptr : gtk_widget_get_window(widget);
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk);
}

void x11_give_focus(GdkDisplay* display, unsigned long window) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);  // the window may be gone by now
  if (x11_focus::has_window_manager(x)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the user's own choice
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
  }
  XFlush(x);
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace orvane::platform
