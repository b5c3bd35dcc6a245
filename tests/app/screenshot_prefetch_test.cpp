// The voice assistant's recording-start screenshot: an assistant start with
// screenshots on captures into the prefetch slot while the user speaks,
// anything else leaves it empty, and a new start or a cancel drops the
// earlier capture (whose unclaimed copy deletes itself).
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/screenshot_slot.h"
#include "app/startup/recording_startup.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "screenshot/fake_capture_facility.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

struct ScreenshotPrefetch : ::testing::Test {
  ScreenshotPrefetch() {
    manage_shared_states(app.states, states);
    app.states.capture.manage(facility);
    app.states.screenshot_prefetch.manage(slot);
    start_recording_system(app.handle, states);
  }
  recording::RecordingNeighbours& neighbours() { return *app.handle.states.recording.get()->neighbours; }
  std::size_t saved_copies() const {
    const auto folder = base.path() / "Orvane" / "screenshots";
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  SharedStates states = shared_states_over(state::new_app_state());
  std::shared_ptr<screenshot::testing::FakeCaptureFacility> facility =
      std::make_shared<screenshot::testing::FakeCaptureFacility>();
  std::shared_ptr<agent::ScreenshotSlot> slot = std::make_shared<agent::ScreenshotSlot>();
  test::FakeApp app;
};

TEST_F(ScreenshotPrefetch, OnlyAnAssistantStartWithScreenshotsOnCaptures) {
  neighbours().start_screenshot_prefetch("keyboard_presshold", true, std::nullopt);
  neighbours().start_screenshot_prefetch("keyboard_presshold_assistant", false, std::nullopt);
  app.runtime.run_until_idle();
  EXPECT_FALSE(slot->take());
  EXPECT_TRUE(facility->captured().empty());

  neighbours().start_screenshot_prefetch("mouse_toggle_assistant", true, std::nullopt);
  app.runtime.run_until_idle();
  auto task = slot->take();
  ASSERT_TRUE(task);
  auto joined = std::move(*task).join();
  ASSERT_TRUE(joined && *joined);
  const screenshot::ScreenshotPayload payload = screenshot::retain_managed_screenshot(std::move(**joined));
  EXPECT_EQ(payload.source, screenshot::ScreenshotSource::screen);
  ASSERT_TRUE(payload.saved_path);
  EXPECT_TRUE(std::filesystem::exists(base.path() / "Orvane" / *payload.saved_path));
}

TEST_F(ScreenshotPrefetch, ANewStartOrACancelDropsTheEarlierCapture) {
  neighbours().start_screenshot_prefetch("keyboard_presshold_assistant", true, std::nullopt);
  app.runtime.run_until_idle();
  EXPECT_EQ(saved_copies(), 1u);
  // The next start aborts the first task; its screenshot, never claimed, takes its copy with it.
  neighbours().start_screenshot_prefetch("keyboard_presshold_assistant", true, std::nullopt);
  app.runtime.run_until_idle();
  EXPECT_EQ(saved_copies(), 1u);
  neighbours().abort_screenshot_prefetch();
  app.runtime.run_until_idle();
  EXPECT_FALSE(slot->take());
  EXPECT_EQ(saved_copies(), 0u);
}

}  // namespace
}  // namespace orvane::app
