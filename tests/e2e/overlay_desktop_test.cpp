// The recording overlay as a new user sees it, in the real desktop (Xvfb
// with openbox): it draws nothing once its capsule has faded and waits
// wholly off the screen, whatever the window manager does with a window
// placed outside it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/overlay_window.h"
#include "core/events.h"
#include "e2e/webkit_desktop.h"

// Last: Xlib's macros (None, Status) would rename the application's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvane {
namespace overlay_desktop_test {

using namespace std::chrono_literals;

// What the X server shows of the top-level window named `name`.
struct XWindowView {
  bool viewable = false;
  int x = 0;  // on the root window
  int y = 0;
  int width = 0;
  int height = 0;
  long drawn = 0;  // pixels with any opacity, when viewable
};

Window find_named(Display* display, Window window, const std::string& name) {
  char* title = nullptr;
  if (XFetchName(display, window, &title) != 0 && title != nullptr) {
    const bool same = name == title;
    XFree(title);
    if (same) return window;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = find_named(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<XWindowView> x_window(const std::string& name) {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return std::nullopt;
  const Window window = find_named(display.get(), DefaultRootWindow(display.get()), name);
  if (window == 0) return std::nullopt;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display.get(), window, &attributes) == 0) return std::nullopt;
  XWindowView view{.viewable = attributes.map_state == IsViewable, .width = attributes.width, .height = attributes.height};
  Window child = 0;
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &view.x, &view.y, &child);
  if (view.viewable && attributes.depth == 32) {
    if (XImage* image = XGetImage(display.get(), window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
      for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) view.drawn += (XGetPixel(image, column, row) >> 24) != 0;
      }
      XDestroyImage(image);
    }
  }
  return view;
}

// Nothing of the window is on the 1280 x 800 screen.
bool off_screen(const XWindowView& view) {
  return !view.viewable || view.x + view.width <= 0 || view.y + view.height <= 0 || view.x >= 1280 || view.y >= 800;
}

TEST(OverlayDesktop, TheIdleOverlayDrawsNothingAndWaitsWhollyOffTheScreen) {
  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.start());
  auto overlay = desktop.windows->window("overlay");
  ASSERT_TRUE(overlay);
  const auto overlay_reads = [&](const std::string& condition) {
    return desktop.windows->run_until(
        [&] { return desktop.windows->evaluate_script("overlay", "Boolean(" + condition + ")", 60s).value_or("") == "true"; },
        30s);
  };
  ASSERT_TRUE(overlay_reads("document.body.classList.contains('overlay-window')"));
  const auto shown = [&] { return x_window("Recording"); };
  const auto eventually = [&](auto done) { return desktop.windows->run_until([&] { return done(); }, 60s); };

  // Start-up parks the overlay; openbox would keep a corner of a placed window in view.
  ASSERT_TRUE(eventually([&] { return shown() && off_screen(*shown()); })) << shown()->x << "," << shown()->y;
  EXPECT_EQ(overlay->is_visible().value_or(false), true) << "parked, the overlay stays shown";

  // Placed for a dictation, it is back where it was asked to be and draws its capsule.
  ASSERT_TRUE(overlay->set_position({560, 700}));
  ASSERT_TRUE(eventually([&] { return shown() && shown()->viewable && shown()->x == 560 && shown()->y == 700; }))
      << shown()->viewable << " " << shown()->x << "," << shown()->y;

  // Status events as the recording session sends them, through the application's events.
  const auto status = [&](const char* text) { (void)core::emit_event_str(desktop.app->events, "recording-status-changed", text); };
  status("processing");
  ASSERT_TRUE(eventually([&] { return shown()->drawn > 1000; })) << shown()->drawn;

  // Idle, the page draws nothing on a transparent document, and once the
  // capsule has faded the overlay leaves the screen by itself: without a
  // compositor its transparent pixels would show as a box.
  status("idle");
  EXPECT_TRUE(overlay_reads("!document.querySelector('.overlay-container').classList.contains('overlay-visible')"));
  EXPECT_EQ(desktop.windows->evaluate_script("overlay",
                                             "[getComputedStyle(document.documentElement).backgroundColor,"
                                             " getComputedStyle(document.body).backgroundColor]",
                                             60s)
                .value_or(""),
            R"x(["rgba(0, 0, 0, 0)","rgba(0, 0, 0, 0)"])x");
  EXPECT_TRUE(eventually([&] { return off_screen(*shown()); })) << shown()->x << "," << shown()->y;
  EXPECT_EQ(overlay->is_visible().value_or(false), true);
  ASSERT_TRUE(desktop.screenshot("overlay-after-dictation"));

  // Placed again and sent away by the native side, it is off the screen again.
  ASSERT_TRUE(overlay->set_position({560, 700}));
  ASSERT_TRUE(eventually([&] { return shown()->viewable; }));
  app::windows::move_overlay_offscreen(*overlay);
  EXPECT_TRUE(eventually([&] { return off_screen(*shown()); })) << shown()->x << "," << shown()->y;
}

}  // namespace overlay_desktop_test
}  // namespace orvane
