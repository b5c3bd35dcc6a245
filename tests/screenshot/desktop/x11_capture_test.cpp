// The X11 capture facility on a private Xvfb with openbox: a painted window
// captured by its XID, a covered window refused by strict capture without a
// compositing manager and captured with xcompmgr running, and the window
// list's facts.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "screenshot/window_matching.h"
#include "screenshot/x11/x11_capture_facility.h"
#include "support/desktop/compositing_manager.h"

namespace orvane::screenshot {
namespace {

using namespace std::chrono_literals;

// A top-level window of one colour, with a class and a title, managed by openbox.
class PaintedWindow {
 public:
  PaintedWindow(Display* display, std::string title, unsigned long colour, int x, int y, unsigned width, unsigned height)
      : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0, colour);
    XClassHint hint{const_cast<char*>("painted"), const_cast<char*>("Painted")};
    XSetClassHint(display, window_, &hint);
    XStoreName(display, window_, title.c_str());
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Placed where asked, not where openbox would put it.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display, window_, &hints);
    XMapRaised(display, window_);
    XSync(display, False);
  }
  ~PaintedWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  std::uint32_t id() const { return static_cast<std::uint32_t>(window_); }

 private:
  Display* display_;
  Window window_;
};

struct X11Capture : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(display, nullptr);
    // openbox manages windows mapped once it redirects the root's children.
    XWindowAttributes root{};
    for (int i = 0; i < 500; ++i) {
      XGetWindowAttributes(display, DefaultRootWindow(display), &root);
      if (root.all_event_masks & SubstructureRedirectMask) break;
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(root.all_event_masks & SubstructureRedirectMask) << "openbox manages the screen";
    auto opened = open_x11_capture_facility();
    ASSERT_TRUE(opened) << opened.error();
    facility = std::move(*opened);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  // The window once openbox lists it and has drawn it. A window mapped
  // while openbox is still settling in can go unmanaged: it is mapped again
  // every second until openbox takes it.
  std::optional<CaptureWindow> listed(std::uint32_t id) {
    for (int i = 0; i < 500; ++i) {
      if (i > 0 && i % 100 == 0) {
        XUnmapWindow(display, id);
        XMapRaised(display, id);
        XSync(display, False);
      }
      if (auto windows = facility->windows()) {
        for (const CaptureWindow& window : *windows) {
          if (window.id == id) {
            std::this_thread::sleep_for(100ms);  // the first expose
            return window;
          }
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  static std::array<double, 3> mean_colour(const RgbaImage& image) {
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
      for (int c = 0; c < 3; ++c) sum[c] += image.pixels[i + c];
    }
    const double count = static_cast<double>(image.pixels.size() / 4);
    for (double& channel : sum) channel /= count;
    return sum;
  }

  Display* display = XOpenDisplay(nullptr);
  std::unique_ptr<CaptureFacility> facility;
};

TEST_F(X11Capture, APaintedWindowIsListedWithItsFactsAndCapturedByItsId) {
  PaintedWindow painted(display, "Painted report", 0x3366CC, 50, 50, 300, 200);
  auto window = listed(painted.id());
  ASSERT_TRUE(window) << "openbox lists the window";
  EXPECT_EQ(window->title, "Painted report");
  EXPECT_EQ(window->width, 300u);
  EXPECT_EQ(window->height, 200u);
  EXPECT_EQ(window->minimised, false);
  auto image = facility->capture_window(*window, /*strict=*/true);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 300u);
  EXPECT_EQ(image->height, 200u);
  const auto colour = mean_colour(*image);
  EXPECT_NEAR(colour[0], 0x33, 2);
  EXPECT_NEAR(colour[1], 0x66, 2);
  EXPECT_NEAR(colour[2], 0xCC, 2);

  input::FocusInfo focus;
  focus.app_name = "painted";
  focus.window_id = painted.id();
  focus.window_title = "Painted report";
  auto matched = match_capture_window(*facility, focus, true);
  ASSERT_TRUE(matched) << matched.error();
  EXPECT_EQ(matched->width, 300u);
}

TEST_F(X11Capture, ACoveredWindowNeedsACompositingManagerForStrictCapture) {
  PaintedWindow below(display, "Below", 0x20A040, 100, 100, 300, 200);
  ASSERT_TRUE(listed(below.id()));
  PaintedWindow above(display, "Above", 0xC02020, 250, 100, 300, 200);
  ASSERT_TRUE(listed(above.id()));
  const auto window = listed(below.id());
  ASSERT_TRUE(window);

  auto refused = facility->capture_window(*window, /*strict=*/true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "window is covered");
  auto seen = facility->capture_window(*window, /*strict=*/false);
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_GT(mean_colour(*seen)[0], 60) << "lenient capture shows what the screen shows, the window above included";

  test::CompositingManager compositor(std::getenv("DISPLAY"));
  ASSERT_TRUE(compositor.start()) << "xcompmgr took no hold of the screen";
  std::this_thread::sleep_for(300ms);  // the windows redirected and redrawn
  auto own = facility->capture_window(*window, /*strict=*/true);
  ASSERT_TRUE(own) << own.error();
  const auto colour = mean_colour(*own);
  EXPECT_NEAR(colour[0], 0x20, 3) << "the window's own pixels, not the one above";
  EXPECT_NEAR(colour[1], 0xA0, 3);
  EXPECT_NEAR(colour[2], 0x40, 3);
}

TEST_F(X11Capture, TheMonitorUnderTheCursorIsTheWholeScreenOfXvfb) {
  ASSERT_EQ(std::system("xdotool mousemove 400 300"), 0);
  auto image = capture_monitor_under_cursor(*facility);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 1280u);
  EXPECT_EQ(image->height, 800u);
}

// A rectangle of one colour that no window manager moves.
Window unmanaged_area(Display* display, unsigned long colour, int x, int y, unsigned width, unsigned height) {
  const Window area = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, colour);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, area, CWOverrideRedirect, &attributes);
  XMapRaised(display, area);
  return area;
}

// A RandR monitor of this test's own connection; the server drops it when
// the connection closes. `output`: the screen's output it shows, which
// replaces the output's own monitor; None for a monitor of no output.
void add_monitor(Display* display, const char* name, int x, unsigned width, bool primary, RROutput output) {
  XRRMonitorInfo* monitor = XRRAllocateMonitor(display, output == None ? 0 : 1);
  monitor->name = XInternAtom(display, name, False);
  monitor->primary = primary;
  monitor->x = x;
  monitor->y = 0;
  monitor->width = static_cast<int>(width);
  monitor->height = 800;
  monitor->mwidth = static_cast<int>(width / 4);
  monitor->mheight = 200;
  if (output != None) monitor->outputs[0] = output;
  XRRSetMonitor(display, DefaultRootWindow(display), monitor);
  XRRFreeMonitors(monitor);
}

// Two monitors side by side on the 1280 x 800 screen, with a strip on the
// right that neither shows: the left one red, the right one (primary) blue.
TEST_F(X11Capture, TheMonitorUnderThePointerIsCapturedAndThePrimaryOneWhenItIsOffEvery) {
  XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  ASSERT_TRUE(resources && resources->noutput > 0);
  add_monitor(display, "LEFT", 0, 640, false, resources->outputs[0]);
  add_monitor(display, "RIGHT", 640, 480, true, None);
  XRRFreeScreenResources(resources);
  const Window red = unmanaged_area(display, 0xD02020, 0, 0, 640, 800);
  const Window blue = unmanaged_area(display, 0x2040D0, 640, 0, 640, 800);
  XSync(display, False);
  std::this_thread::sleep_for(100ms);  // the first expose

  auto monitors = facility->monitors();
  ASSERT_TRUE(monitors) << monitors.error();
  ASSERT_EQ(monitors->size(), 2u);
  EXPECT_EQ((*monitors)[0].x, 640) << "the primary monitor first";

  struct Case {
    int pointer_x;
    std::uint32_t width;
    unsigned long colour;
  };
  for (const Case& place : {Case{300, 640, 0xD02020}, Case{800, 480, 0x2040D0}, Case{1200, 480, 0x2040D0}}) {
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(place.pointer_x) + " 400").c_str()), 0);
    auto image = capture_monitor_under_cursor(*facility);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, place.width) << "pointer at x " << place.pointer_x;
    EXPECT_EQ(image->height, 800u);
    const auto colour = mean_colour(*image);
    EXPECT_NEAR(colour[0], (place.colour >> 16) & 0xFF, 2) << "pointer at x " << place.pointer_x;
    EXPECT_NEAR(colour[2], place.colour & 0xFF, 2) << "pointer at x " << place.pointer_x;
  }
  XDestroyWindow(display, red);
  XDestroyWindow(display, blue);
}

TEST(X11CaptureWithoutDisplay, EveryCallFails) {
  auto facility = unavailable_capture_facility("no X display");
  EXPECT_EQ(facility->windows(), fail("no X display"));
  auto image = capture_monitor_under_cursor(*facility);
  EXPECT_EQ(image, fail("Failed to enumerate monitors: no X display"));
}

}  // namespace
}  // namespace orvane::screenshot
