// The run's screenshot slot: one task at a time, taken once, and the
// spawned agent screenshot whose unclaimed copy deletes itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/screenshot_slot.h"
#include "core/runtime/runtime.h"
#include "screenshot/fake_capture_facility.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

TEST(ScreenshotSlot, HoldsTheLatestTaskUntilItIsTakenOnce) {
  test::TempDir home;
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  auto facility = std::make_shared<screenshot::testing::FakeCaptureFacility>();
  facility->window_list = {{.id = 5, .title = "Report", .app_name = "editor", .pid = 42, .width = 640, .height = 480}};
  input::FocusInfo editor;
  editor.app_name = "editor";
  editor.app_pid = 42;
  editor.window_title = "Report";

  ScreenshotSlot slot;
  EXPECT_FALSE(slot.take());
  slot.put(spawn_agent_screenshot_task(runtime, facility, home.path(), std::nullopt));
  slot.put(spawn_agent_screenshot_task(runtime, facility, home.path(), editor));
  runtime.run_until_idle();
  // The replaced task ran unobserved, and its copy went with it.
  auto taken = slot.take();
  ASSERT_TRUE(taken);
  EXPECT_FALSE(slot.take());

  auto joined = std::move(*taken).join();
  ASSERT_TRUE(joined);
  ASSERT_TRUE(*joined) << joined->error();
  const auto saved = std::distance(std::filesystem::directory_iterator(home / "screenshots"),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(saved, 1);
  screenshot::ScreenshotPayload payload = screenshot::retain_managed_screenshot(std::move(**joined));
  EXPECT_EQ(payload.source, screenshot::ScreenshotSource::focused_window);
  ASSERT_TRUE(payload.saved_path);
  EXPECT_TRUE(std::filesystem::exists(home / *payload.saved_path));
}

TEST(ScreenshotSlot, AFailedCaptureIsTheTasksErrorText) {
  test::TempDir home;
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  auto facility = std::make_shared<screenshot::testing::FakeCaptureFacility>();
  facility->monitor_list.clear();
  ScreenshotSlot slot;
  slot.put(spawn_agent_screenshot_task(runtime, facility, home.path(), std::nullopt));
  runtime.run_until_idle();
  auto joined = std::move(*slot.take()).join();
  ASSERT_TRUE(joined);
  ASSERT_FALSE(*joined);
  EXPECT_TRUE(joined->error().starts_with("Screenshot failed: ")) << joined->error();
  EXPECT_FALSE(std::filesystem::exists(home / "screenshots"));
}

}  // namespace
}  // namespace orvane::agent
