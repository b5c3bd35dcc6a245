// The tray icon on the X display of the test: there is no notification area
// on a bare Xvfb, which must fail cleanly; with a tray host present the icon
// is created.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <iterator>

#include "platform_linux/gtk_status_tray.h"
#include "support/files.h"

// Last: Xlib's macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>

namespace orvane::platform::linux_desktop {
namespace {

std::vector<unsigned char> fixture_png() {
  const std::string png = test::read_fixture("platform/pages/logo.png");
  return {png.begin(), png.end()};
}

class TrayTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

TEST_F(TrayTest, FailsCleanlyWhereTheDesktopHasNoNotificationArea) {
  GtkStatusTray tray;
  const auto created = tray.create({"main", fixture_png(), "Orvane"}, nullptr);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no system tray is available on this desktop");
  EXPECT_FALSE(tray.set_tooltip("Orvane"));
}

TEST_F(TrayTest, AnImageThatDoesNotDecodeGivesTheDecodersReason) {
  GtkStatusTray tray;
  const auto created = tray.create({"main", {'n', 'o', 't', ' ', 'p', 'n', 'g'}, "Orvane"}, nullptr);
  ASSERT_FALSE(created);
  EXPECT_FALSE(created.error().empty());
  EXPECT_NE(created.error(), "no system tray is available on this desktop");
}

TEST_F(TrayTest, CreatesTheIconWhenATrayHostIsPresent) {
  // Stand in for a tray host by owning its selection on a window of our own.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const ::Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  XSetSelectionOwner(display, selection, host, CurrentTime);
  XSync(display, False);

  GtkStatusTray tray;
  const auto created = tray.create({"main", fixture_png(), "Orvane"}, [](const TrayEvent&) {});
  EXPECT_TRUE(created) << created.error();
  EXPECT_TRUE(tray.set_tooltip("Orvane - recording"));
  tray.remove();

  XDestroyWindow(display, host);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
