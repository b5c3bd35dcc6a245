// read_file "screenshot" through the registry with the capture facility in
// memory: the user's switch, the run's screenshot task and its failures, the
// live capture with its saved copy, and the focused window's time limit on
// the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "agent_resources/virtual_resources.h"
#include "agent/screenshot_slot.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "screenshot/fake_capture_facility.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using screenshot::testing::FakeCaptureFacility;
using ::testing::Contains;

input::FocusInfo editor() {
  input::FocusInfo focus;
  focus.app_name = "editor";
  focus.app_pid = 42;
  focus.window_title = "Report";
  return focus;
}

class ScreenshotResource : public ::testing::Test {
 protected:
  explicit ScreenshotResource(bool virtual_time = false) : runtime_({.worker_threads = 1, .virtual_time = virtual_time}) {
    facility_->window_list = {{.id = 5, .title = "Report", .app_name = "editor", .pid = 42, .width = 640, .height = 480}};
    registry_.set_log_enabled(false);
    ScreenshotServices screenshot{facility_, [this] { return focus_; }};
    registry_.register_agent_tool(make_read_file_tool({.virtual_resources = make_virtual_resource_reader({.screenshot = screenshot})}));
    context_->data_dir = dir_.path();
  }
  core::runtime::TaskHandle<ToolOutcome> start() {
    return runtime_.spawn(registry_.execute_registered_tool("read_file", {{"path", "screenshot"}}, context_));
  }
  ToolOutcome read() { return *start().join(); }
  void hand_run_task(Result<screenshot::ScreenshotPayload> delivered) {
    auto task = runtime_.spawn([dir = dir_.path(), delivered]() -> boost::asio::awaitable<Result<screenshot::ManagedScreenshot>> {
      if (!delivered) co_return fail(delivered.error());
      co_return screenshot::ManagedScreenshot(dir, *delivered);
    });
    context_->screenshot_slot = std::make_shared<ScreenshotSlot>(std::move(task));
  }
  std::vector<fs::path> saved_copies() const {
    std::vector<fs::path> files;
    if (fs::exists(dir_ / "screenshots")) {
      for (const auto& entry : fs::directory_iterator(dir_ / "screenshots")) files.push_back(entry.path());
    }
    return files;
  }

  std::shared_ptr<FakeCaptureFacility> facility_ = std::make_shared<FakeCaptureFacility>();
  std::optional<input::FocusInfo> focus_ = editor();
  test::TempDir dir_;
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
  core::runtime::Runtime runtime_;
  ToolRegistry registry_;
};

TEST_F(ScreenshotResource, SwitchedOffByTheUserNothingIsCaptured) {
  context_->screenshot_allowed = false;
  auto result = read();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->output,
            "Screenshot is disabled by the user (设置→权限→「用于zov」开关已关闭). Do not retry; proceed without visual context.");
  EXPECT_EQ(result->preview, "screenshot disabled by user");
  EXPECT_FALSE(result->data);
  EXPECT_TRUE(facility_->captured().empty());
  EXPECT_TRUE(saved_copies().empty());
}

TEST_F(ScreenshotResource, TheRunsTaskIsUsedOnceAndItsCopyKept) {
  fs::create_directories(dir_ / "screenshots");
  std::ofstream(dir_ / "screenshots" / "agent_1_aaaaaaaa.jpg") << "jpeg";
  hand_run_task(screenshot::ScreenshotPayload{"QUJD", "screenshots/agent_1_aaaaaaaa.jpg", screenshot::ScreenshotSource::screen});
  auto first = read();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->output,
            "Screenshot captured successfully.\nImage data: [base64 JPEG, 4 bytes]\nSaved to screenshots/agent_1_aaaaaaaa.jpg\n"
            "Note: The image has been captured and is available for vision analysis.");
  EXPECT_EQ(*first->data, (json::Value{{"image_base64", "QUJD"},
                                       {"mime", "image/jpeg"},
                                       {"capture_scope", "screen"},
                                       {"screenshot_path", "screenshots/agent_1_aaaaaaaa.jpg"}}));
  EXPECT_TRUE(facility_->captured().empty());
  EXPECT_TRUE(fs::exists(dir_ / "screenshots" / "agent_1_aaaaaaaa.jpg"));

  auto second = read();
  ASSERT_TRUE(second);
  EXPECT_EQ(facility_->captured(), std::vector<std::string>{"window 5"}) << "the slot stays empty: a live capture";
  EXPECT_EQ((*second->data)["capture_scope"], "focused_window");
}

TEST_F(ScreenshotResource, AFailedRunTaskFallsBackToALiveCaptureWithItsFile) {
  hand_run_task(fail("no display"));
  log::Capture logs;
  auto result = read();
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(logs.messages(), Contains("[Agent] Prefetch screenshot failed, falling back to live capture: no display"));
  const std::string path = (*result->data)["screenshot_path"];
  EXPECT_TRUE(fs::is_regular_file(dir_ / path));
  const std::string image = (*result->data)["image_base64"];
  EXPECT_THAT(result->output, ::testing::HasSubstr(fmt::format("[base64 JPEG, {} bytes]\nSaved to {}\n", image.size(), path)));
}

TEST_F(ScreenshotResource, WithoutFocusTheScreenAndWithoutAFolderNoPath) {
  focus_.reset();
  std::ofstream(dir_ / "screenshots") << "a file in the folder's place";
  auto result = read();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ((*result->data)["capture_scope"], "screen");
  EXPECT_FALSE(result->data->contains("screenshot_path"));
  EXPECT_THAT(result->output, ::testing::Not(::testing::HasSubstr("Saved to")));
  EXPECT_EQ(facility_->captured(), std::vector<std::string>{"monitor 1"});
}

TEST_F(ScreenshotResource, NoScreenFailsTheCall) {
  facility_->monitor_list.clear();
  focus_.reset();
  EXPECT_EQ(read().error(), "Screenshot failed: No monitors found");
}

class SlowScreenshot : public ScreenshotResource {
 protected:
  SlowScreenshot() : ScreenshotResource(true) {}
};

TEST_F(SlowScreenshot, AFocusedCaptureOverTheLimitWarnsAndTakesTheScreen) {
  facility_->stalls = true;
  log::Capture logs;
  auto task = start();
  // The capture's time limit is moved past only once it is armed: moved
  // while the capture was still arming it, the limit never came.
  ASSERT_TRUE(test::eventually([&] { return facility_->stalled_once() && runtime_.virtual_timers()->armed() > 0; }));
  runtime_.advance(1800ms);
  ASSERT_TRUE(test::eventually([&] { return task.is_finished(); }));
  auto result = *std::move(task).join();
  facility_->release();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ((*result->data)["capture_scope"], "screen");
  EXPECT_THAT(logs.messages(), Contains("[Agent] Focused window screenshot timed out after 1800ms, falling back to screen"));
}

}  // namespace
}  // namespace orvane::agent
