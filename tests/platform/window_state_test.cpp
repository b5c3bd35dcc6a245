/*
 * Checks how window geometry is saved, read back, captured and restored. The file tests write to a
 * temporary folder and expect damaged content to yield fewer records instead of an error. The
 * capture test runs on a fake window system with one scaled monitor, feeding an earlier capture
 * into the later capture and restore calls.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform_fake/fake_window_system.h"
#include "platform/window_state.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

TEST(WindowState, SavedStatesReadBackAndBrokenFilesGiveNone) {
  test::TempDir dir;
  // The parent folder does not exist yet: loading gives an empty result, and saving has to create
  // it.
  const auto file = dir / "com.orvane.voice-typing" / ".window-state.json";
  EXPECT_TRUE(load_window_states(file).empty());

  const WindowStates states{{"main", {1400, 900, 50, 60, 50, 60, false, true, false, false}}};
  ASSERT_TRUE(save_window_states(file, states));
  EXPECT_EQ(load_window_states(file), states);

  // Each temporary stream closes at the end of its statement, so the load sees the whole text.
  for (const char* text : {"", "not json", "[]", R"({"main": {"width": "wide"}})"}) {
    std::ofstream(file) << text;
    EXPECT_TRUE(load_window_states(file).empty()) << text;
  }
  // A broken record does not cost the others.
  std::ofstream(file) << R"({"main": {"width": 1300, "height": 800, "x": -5, "y": 7}, "other": 3})";
  const auto loaded = load_window_states(file);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded.at("main").x, -5);
  // The record has no previous position, so it is taken from x.
  EXPECT_EQ(loaded.at("main").prev_x, -5);
}

TEST(WindowState, OnlyTheMainWindowIsTracked) {
  EXPECT_TRUE(window_state_tracked("main"));
  for (const char* label : {"overlay", "tray-menu", "notification", "agent-log"}) {
    EXPECT_FALSE(window_state_tracked(label)) << label;
  }
}

TEST(WindowState, CaptureAndRestoreSizeAndPosition) {
  fake::FakeWindowSystem windows;
  windows.set_monitors({Monitor{"hi-dpi", {{0, 0}, {3000, 2000}}, {{0, 0}, {3000, 1950}}, 1.5}});
  windows.create_windows();
  auto main = windows.fake_window("main");
  ASSERT_TRUE(main->set_position({100, 200}));
  ASSERT_TRUE(main->show());

  const auto state = capture_window_state(*main, nullptr);
  ASSERT_TRUE(state);
  // The scale of 1.5 turns the logical 1200 x 780 into 1800 x 1170.
  EXPECT_EQ(state->width, 1800u) << "physical pixels at scale 1.5";
  EXPECT_EQ(state->height, 1170u);
  EXPECT_EQ(state->x, 100);
  EXPECT_TRUE(state->visible);

  // Maximised: the remembered geometry stays the one to go back to.
  ASSERT_TRUE(main->maximize());
  ASSERT_TRUE(main->set_position({0, 0}));
  // The earlier state supplies the geometry while maximised: x stays 100 although the window now
  // sits at 0.
  const auto maximized = capture_window_state(*main, &*state);
  EXPECT_TRUE(maximized->maximized);
  EXPECT_EQ(maximized->x, 100);

  auto other = windows.fake_window("agent-log");
  ASSERT_TRUE(restore_size_and_position(*other, *state));
  EXPECT_EQ(other->position(), (PhysicalPosition{100, 200}));
  EXPECT_EQ(other->logical_size(), (LogicalSize{1200, 780}));

  // Makes the size query fail, which leaves the capture without a result.
  main->fail("inner_size", "gone");
  EXPECT_FALSE(capture_window_state(*main, nullptr));
}

}  // namespace
}  // namespace orvane::platform
