/*
 * Answers questions about X windows, focus and idle time over GDK's own connection, and moves the
 * focus. Each public function first turns away null or non-X arguments. Finding and giving focus
 * both hinge on one root-window property: where it can be read the window manager is followed,
 * otherwise the core X focus calls are used. Work on a window id passed in by the caller runs
 * inside a GDK error trap, since an X error could otherwise end the process, so every push needs
 * its pop.
 */
#include "platform_linux/x11_focus.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <array>
#include <cstring>

namespace orvane::platform {

namespace x11_focus {

// The window manager's _NET_ACTIVE_WINDOW, when it keeps one.
std::optional<Window> active_window(Display* display) {
  // With True the atom is only looked up, not created, so None means that no client has ever named
  // this property on the server.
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
    // Xlib hands back format 32 items as C longs, even where those are 64 bits wide, so reading
    // one as a Window is right.
    window = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return window;
}

// An active window of None still counts as an answer, because only the optional being filled
// matters here.
bool has_window_manager(Display* display) {
  return XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True) != None && active_window(display).has_value();
}

// The window manager's frame around `window`: left, right, top, bottom.
std::array<long, 4> frame_extents(Display* display, Window window) {
  std::array<long, 4> extents{};
  const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
  if (property == None) return extents;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                      &after, &data);
  if (read == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    const long* values = reinterpret_cast<const long*>(data);
    for (std::size_t i = 0; i < 4; ++i) extents[i] = values[i];
  }
  if (data != nullptr) XFree(data);
  return extents;
}

}  // namespace x11_focus

std::optional<unsigned long> x11_focused_window(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // A manager that reports None has said that nothing is active, so the input focus is not
  // consulted then.
  if (auto active = x11_focus::active_window(x)) return *active == None ? std::nullopt : std::optional<unsigned long>(*active);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  // PointerRoot is a mode in which focus follows the pointer's screen, not a window id that could
  // be handed back later.
  if (focus == None || focus == PointerRoot) return std::nullopt;
  return focus;
}

std::optional<PhysicalRect> x11_window_frame(GdkDisplay* display, unsigned long window) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);  // the window may be gone by now
  XWindowAttributes attributes{};
  Window child = None;
  int left = 0;
  int top = 0;
  const bool known = XGetWindowAttributes(x, window, &attributes) != 0 &&
                     XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child) != 0;
  // Without published extents all four are zero, and the result is the window's own rectangle.
  const auto extents = known ? x11_focus::frame_extents(x, window) : std::array<long, 4>{};
  // The pop must be reached on every path, so failures are gathered in flags and tested only
  // afterwards.
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  if (!known || failed || attributes.map_state != IsViewable) return std::nullopt;
  // Client origin (105, 130), size 800x600 and extents 5, 5, 30, 5 give origin (100, 100) and size
  // 810x635.
  return PhysicalRect{{static_cast<int32_t>(left - extents[0]), static_cast<int32_t>(top - extents[2])},
                      {static_cast<uint32_t>(attributes.width + extents[0] + extents[1]),
                       static_cast<uint32_t>(attributes.height + extents[2] + extents[3])}};
}

std::optional<std::chrono::milliseconds> x11_input_idle_time(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // XSyncInitialize has to succeed before any other request of the extension is made.
  if (!XSyncQueryExtension(x, &event_base, &error_base) || !XSyncInitialize(x, &major, &minor)) return std::nullopt;
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(x, &count);
  std::optional<std::chrono::milliseconds> idle;
  for (int i = 0; counters != nullptr && i < count; ++i) {
    if (std::strcmp(counters[i].name, "IDLETIME") != 0) continue;
    XSyncValue value;
    if (XSyncQueryCounter(x, counters[i].counter, &value)) {
      // The counter comes in two 32-bit halves; the low one joins unsigned so its top bit cannot
      // spread upwards. High 1 and low 5 give 4294967301 ms.
      const long long ms = (static_cast<long long>(XSyncValueHigh32(value)) << 32) |
                           static_cast<unsigned int>(XSyncValueLow32(value));
      idle = std::chrono::milliseconds(ms);
    }
    break;
  }
  if (counters != nullptr) XSyncFreeSystemCounterList(counters);
  return idle;
}

std::optional<unsigned long> x11_window_of(GtkWidget* widget) {
  GdkWindow* gdk = widget == nullptr ? nullptr : gtk_widget_get_window(widget);
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  return gdk_x11_window_get_xid(gdk);
}

// Waits for a property change on the window to come back from the server, so it blocks for a round
// trip and needs that window to select property events.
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
    // Sent to the root with the substructure masks, the message reaches the window manager, which
    // selects those events there.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
  }
  // Xlib buffers requests and the ignoring pop does not wait for the server, so the flush is what
  // sends this one promptly.
  XFlush(x);
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace orvane::platform
