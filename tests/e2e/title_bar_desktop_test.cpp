// The title bar's × in the real desktop (Xvfb with openbox): the main window
// closed with a click on its × and shown again, as the tray shows it, has
// the × plain. The web view hears no leave when its window hides under the
// pointer, so its own :hover stays on the × until the pointer next moves in,
// and the hidden page may still hear a move at the pointer's last place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/webkit_desktop.h"

namespace orvane {
namespace title_bar_desktop_test {

using namespace std::chrono_literals;

constexpr const char* kClose = "document.querySelector('.titlebar-close')";

TEST(TitleBarDesktop, TheCloseButtonShowsPlainWhenTheWindowClosedWithItComesBack) {
  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.windows->window("main")->show());
  ASSERT_TRUE(desktop.wait_for(test::WebKitDesktop::onboarding_step("welcome"), 60s));
  ASSERT_TRUE(desktop.activate_main_window());
  const auto middle = desktop.read(std::string("(() => { const r = ") + kClose +
                                   ".getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()");
  ASSERT_TRUE(middle.is_array()) << middle.dump();
  ASSERT_TRUE(desktop.xdotool("mousemove --window " + desktop.main_window() + " " + std::to_string(middle[0].get<int>()) + " " +
                              std::to_string(middle[1].get<int>())));
  ASSERT_TRUE(desktop.wait_for(std::string(kClose) + ".classList.contains('hovered')"));
  const std::string background = std::string("getComputedStyle(") + kClose + ").backgroundColor";
  EXPECT_EQ(desktop.read(background), "rgb(232, 17, 35)");

  ASSERT_TRUE(desktop.xdotool("click 1"));
  ASSERT_TRUE(desktop.wait_for("document.visibilityState === 'hidden'"));
  ASSERT_TRUE(desktop.xdotool("mousemove 0 0"));  // off the window's place before it shows
  ASSERT_TRUE(desktop.windows->window("main")->show());
  ASSERT_TRUE(desktop.wait_for("document.visibilityState === 'visible'"));
  EXPECT_EQ(desktop.read(background), "rgba(0, 0, 0, 0)");
}

}  // namespace title_bar_desktop_test
}  // namespace orvane
