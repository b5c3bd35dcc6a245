// A screen smaller than the main window's size, in the real desktop (Xvfb
// with openbox): the main window fits the screen, so a first start's
// controls and the window buttons stay on it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/webkit_desktop.h"
#include "e2e/window_geometry.h"

namespace orvane {
namespace small_screen_test {

using namespace std::chrono_literals;

TEST(SmallScreen, TheMainWindowAndTheFirstRunControlsStayOnIt) {
  test::WebKitDesktop desktop("1024x640x24");
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.windows->window("main")->show());
  ASSERT_TRUE(desktop.wait_for(test::WebKitDesktop::onboarding_step("welcome"), 60s));
  ASSERT_TRUE(desktop.windows->run_until([] { return test::main_window_geometry().viewable; }, 60s));
  const test::WindowGeometry view = test::main_window_geometry();
  EXPECT_GE(view.x, 0);
  EXPECT_GE(view.y, 0);
  EXPECT_LE(view.x + view.width, 1024) << view.width;
  EXPECT_LE(view.y + view.height, 640) << view.height;
  // The step's button and the window buttons lie inside the page the window shows.
  const auto outside = desktop.read(
      "[...document.querySelectorAll('.onboarding.shown button, .titlebar button')].filter((b) => {"
      " const r = b.getBoundingClientRect(); return r.width > 0 && (r.right > innerWidth || r.bottom > innerHeight); })"
      ".map((b) => b.getAttribute('aria-label') || b.textContent)");
  EXPECT_EQ(outside, nlohmann::json::array()) << outside.dump();
  EXPECT_EQ(desktop.read("[innerWidth, innerHeight]"), nlohmann::json({view.width, view.height}));
}

}  // namespace small_screen_test
}  // namespace orvane
