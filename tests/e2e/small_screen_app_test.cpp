// The real executable on screens smaller than the main window's size (Xvfb
// with openbox, and a panel along the bottom on a laptop's screen): at every
// step of a first start's onboarding and on the frame after it, the main
// window lies wholly inside the work area, so its buttons and the window's
// own stay in reach of the mouse. Each step is kept as a screenshot beside
// the browser tests' pictures. The next start brings the frame back on the
// screen as well.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"
#include "e2e/window_geometry.h"
#include "support/desktop/x_panel.h"

namespace orvane {
namespace small_screen_app_test {

using namespace std::chrono_literals;

struct Screen {
  int width;
  int height;
  int panel = 0;  // the height of a panel along the bottom edge
  std::string xvfb() const { return std::to_string(width) + "x" + std::to_string(height) + "x24"; }
  std::string name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (panel ? "_panel" + std::to_string(panel) : "");
  }
};

struct SmallScreenApp : test::DictationDesktop, ::testing::WithParamInterface<Screen> {
  SmallScreenApp() : DictationDesktop(GetParam().xvfb()) {}
  void SetUp() override {
    prepare(std::nullopt);
    if (GetParam().panel > 0) {
      panel.emplace(GetParam().panel);
      ASSERT_TRUE(panel->ready()) << "the window manager left no room for the panel";
    }
  }

  // The window, shown, wholly inside the screen; `when` names the moment.
  void expect_on_screen(const std::string& when) {
    const Screen screen = GetParam();
    ASSERT_TRUE(test::eventually([] { return test::main_window_geometry().viewable; })) << when;
    const test::WindowGeometry view = test::main_window_geometry();
    EXPECT_GE(view.x, 0) << when << ": " << view.text();
    EXPECT_GE(view.y, 0) << when << ": " << view.text();
    EXPECT_LE(view.x + view.width, screen.width) << when << ": " << view.text();
    EXPECT_LE(view.y + view.height, screen.height - screen.panel) << when << ": " << view.text();
    const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
    std::filesystem::create_directories(folder);
    const std::string picture = (folder / ("small-screen-" + screen.name() + "-" + when + ".png")).string();
    EXPECT_EQ(std::system(("import -window root " + picture).c_str()), 0) << picture;
  }

  std::optional<test::XPanel> panel;
};

TEST_P(SmallScreenApp, TheMainWindowStaysOnTheScreenThroughOnboardingAndTheNextStart) {
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
  ASSERT_EQ(std::system("xdotool search --sync --onlyvisible --name '^Orvane$' windowactivate --sync"), 0);
  int index = 0;
  for (const auto& step : test::kOnboardingToModelStep) {
    const std::string shown = "[Onboarding] Step " + std::to_string(index) + " (" + step.name + ") shown";
    ASSERT_TRUE(app.wait_for_output(shown, 60s)) << app.output();
    ASSERT_NO_FATAL_FAILURE(expect_on_screen(std::to_string(index) + "-" + step.name));
    ASSERT_NO_FATAL_FAILURE(test::press_keys(step.keys));
    ++index;
  }
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step " + std::to_string(index) + " (model) shown", 60s))
      << app.output();
  ASSERT_NO_FATAL_FAILURE(expect_on_screen(std::to_string(index) + "-model"));
  ASSERT_NO_FATAL_FAILURE(test::press_keys(test::kOwnModelServicesKeys));
  ASSERT_TRUE(app.wait_for_output("[Keyboard] Global hotkeys resumed", 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(expect_on_screen("home"));
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  EXPECT_EQ(app.output().find("below minimum, resetting"), std::string::npos) << app.output();

  // The next start brings the frame back at the size and place the window had.
  test::RunningChild again({ORVANE_EXECUTABLE}, environment());
  // The frame's hotkey settings load once the loading screen has gone.
  ASSERT_TRUE(again.wait_for_output("[LoadingScreen] Component unmounting", 60s)) << again.output();
  ASSERT_TRUE(again.wait_for_output("[HotkeyContext] Loaded enable_mouse_trigger", 60s)) << again.output();
  ASSERT_NO_FATAL_FAILURE(expect_on_screen("next-start"));
  EXPECT_EQ(again.stop(SIGTERM, 30s), 0) << again.output();
  EXPECT_EQ(again.output().find("below minimum, resetting"), std::string::npos) << again.output();
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenApp, ::testing::Values(Screen{1024, 640}, Screen{1366, 768}, Screen{1366, 768, 40}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace small_screen_app_test
}  // namespace orvane
