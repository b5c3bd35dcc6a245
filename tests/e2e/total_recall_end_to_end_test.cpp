// Total Recall in the real executable: switched on for the test kit's GTK
// window as a custom application, on a private X display with openbox.
// Coming to the window, a click on it and a dictation pasted into it each
// leave an event line, an owner-only screenshot and thumbnail, and the
// episode's records; a window of another program leaves nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/total_recall_desktop.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane {
namespace total_recall_end_to_end_test {

using namespace std::chrono_literals;

using TotalRecallEndToEnd = test::TotalRecallDesktop;

TEST_F(TotalRecallEndToEnd, TheChosenWindowIsRecordedAndAnotherProgramsIsNot) {
  {
    // Onboarding holds the mouse monitor while it runs; the next start watches the mouse.
    test::RunningChild first({ORVANE_EXECUTABLE}, environment());
    ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(first));
    ASSERT_EQ(first.stop(SIGTERM, 30s), 0) << first.output();
  }
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(app.wait_for_output("[Mouse-Windows] Hook installed successfully", 30s)) << app.output();
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  const auto focus = stored("window_focus");
  ASSERT_TRUE(focus) << app.output();
  expect_kept_privately(*focus);
  EXPECT_EQ(test::mode_of(root()), 0700u);

  // A selection made after the click changes enough of the window for its frame.
  test::xdotool("search --sync --onlyvisible --name '^Orvane paste target$' mousemove --window %1 60 40 click 1");
  field.hold("Total Recall keeps what the user chose to keep", 0, 46);
  const auto click = stored("click");
  ASSERT_TRUE(click) << app.output();
  expect_kept_privately(*click);

  field.clear();
  dictate(app, pulse.speech_file("Hello from Orvane."));
  EXPECT_EQ(field.text_when("你好", 30s), "你好") << app.output();
  const auto paste = stored("voice_input_paste", 30s);
  ASSERT_TRUE(paste) << app.output();
  expect_kept_privately(*paste);

  // Another program in front: nothing of it is stored.
  const std::size_t before = events().size();
  test::RunningChild other({"/usr/bin/xmessage", "-geometry", "480x320", "-title", "other-program", "another program"},
                          environment());
  test::xdotool("search --sync --onlyvisible --name '^other-program$' windowactivate --sync mousemove --window %1 50 50 click 1");
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(events().size(), before) << app.output();
  other.stop(SIGTERM, 5s);

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace total_recall_end_to_end_test
}  // namespace orvane
