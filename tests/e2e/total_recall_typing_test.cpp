// Total Recall hears the user's own keys: the real executable on a nested X
// display (Xephyr with openbox inside the test's Xvfb), where keys typed
// into the Xephyr window arrive from an ordinary keyboard. In the first run,
// right after onboarding, a typing pause, a click, an Enter that sends and a
// second chosen window (xterm) each leave their frame.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/total_recall_desktop.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane {
namespace total_recall_typing_test {

using namespace std::chrono_literals;

using TotalRecallTyping = test::TotalRecallNestedDesktop;

TEST_F(TotalRecallTyping, APauseAClickAnEnterAndASecondWindowAreRecorded) {
  const std::string outer = display.name();
  nested = std::make_unique<test::XDisplay>(test::XDisplay::NestedIn{display});
  ASSERT_TRUE(nested->ready()) << "cannot start Xephyr with openbox";
  test::RunningChild app({ORVANE_EXECUTABLE}, nested_environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());
  ASSERT_TRUE(stored("window_focus")) << app.output();

  setenv("DISPLAY", outer.c_str(), 1);  // xdotool now types into the Xephyr window
  // Typed and selected: the highlight changes the frame well past the typing threshold.
  ASSERT_NO_FATAL_FAILURE(type_outside("type --delay 40 'hello total recall'"));
  EXPECT_EQ(field.text_when("hello total recall"), "hello total recall");
  ASSERT_NO_FATAL_FAILURE(type_outside("key ctrl+a"));
  const auto pause = stored("typing_pause");
  ASSERT_TRUE(pause) << events_text() << app.output();
  expect_kept_privately(*pause);

  // Onboarding stopped the mouse monitor; its end starts it again for Total
  // Recall too, without the mouse trigger: the hook is installed a second
  // time. The click then ends the selection.
  ASSERT_TRUE(app.wait_for_output("[Mouse-Windows] Hook installed successfully", 2, 30s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(click_outside("Orvane paste target", 60, 20));
  const auto click = stored("click");
  ASSERT_TRUE(click) << events_text() << app.output();
  expect_kept_privately(*click);

  ASSERT_NO_FATAL_FAILURE(type_outside("type --delay 40 'good night'"));
  ASSERT_NO_FATAL_FAILURE(type_outside("key Return"));
  const auto sent = stored("enter_send");
  ASSERT_TRUE(sent) << app.output();
  expect_kept_privately(*sent);

  test::RunningChild terminal({"/usr/bin/xterm", "-T", "Second chat"}, nested_environment());
  const auto second = stored("window_focus", 20s, "xterm");
  ASSERT_TRUE(second) << events_text() << app.output();
  expect_kept_privately(*second);
  terminal.stop(SIGTERM, 5s);

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace total_recall_typing_test
}  // namespace orvane
