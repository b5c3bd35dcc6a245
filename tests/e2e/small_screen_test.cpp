// A screen smaller than the main window's size, in the real desktop (Xvfb
// with openbox): the main window fits the screen, so a first start's
// controls and the window buttons stay on it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/webkit_desktop.h"

namespace orvane {
namespace small_screen_test {

using namespace std::chrono_literals;

// The main window's place and size on the screen, from xwininfo.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

Geometry main_window_geometry() {
  Geometry geometry;
  FILE* pipe = popen("xwininfo -name Orvane 2>/dev/null", "r");
  if (pipe == nullptr) return geometry;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::sscanf(line, "  Absolute upper-left X: %d", &geometry.x);
    std::sscanf(line, "  Absolute upper-left Y: %d", &geometry.y);
    std::sscanf(line, "  Width: %d", &geometry.width);
    std::sscanf(line, "  Height: %d", &geometry.height);
    if (std::string(line).find("IsViewable") != std::string::npos) geometry.viewable = true;
  }
  pclose(pipe);
  return geometry;
}

TEST(SmallScreen, TheMainWindowAndTheFirstRunControlsStayOnIt) {
  test::WebKitDesktop desktop("1024x640x24");
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.windows->window("main")->show());
  ASSERT_TRUE(desktop.wait_for(test::WebKitDesktop::onboarding_step("welcome"), 60s));
  ASSERT_TRUE(desktop.windows->run_until([] { return main_window_geometry().viewable; }, 10s));
  const Geometry view = main_window_geometry();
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
