// The voice assistant's screenshot: the focused window within 1.8 s (on
// virtual time), the full screen otherwise, the owner-only copy, and the
// managed slot that deletes an unclaimed prefetched copy.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "fake_capture_facility.h"
#include "log/log.h"
#include "screenshot/agent_screenshot.h"
#include "screenshot/managed_screenshot.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::screenshot {
namespace {

using namespace std::chrono_literals;
using testing::FakeCaptureFacility;

// App name, pid and title agree with window 5 in the fixture's list, so there is a window to
// match; change the two together.
input::FocusInfo editor() {
  input::FocusInfo focus;
  focus.app_name = "editor";
  focus.app_pid = 42;
  focus.window_title = "Report";
  return focus;
}

struct AgentScreenshotTest : ::testing::Test {
  AgentScreenshotTest() {
    facility.window_list = {{.id = 5, .title = "Report", .app_name = "editor", .pid = 42, .width = 640, .height = 480}};
  }
  // Blocks the test until the capture ends, so the lambda may hold `target` by reference. Two
  // results are nested: the outer one is empty when the task was aborted, the inner one is the
  // capture's own success or error and is passed on unchanged.
  Result<AgentScreenshot> capture(std::optional<input::FocusInfo> target) {
    auto joined = runtime.spawn([&] { return capture_agent_screenshot(facility, home.path(), target); }).join();
    if (!joined) return fail("aborted");
    return std::move(*joined);
  }
  FakeCaptureFacility facility;
  test::TempDir home;
  // Declared last, so it is destroyed first, while the facility and the folder its tasks refer to
  // still exist.
  core::runtime::Runtime runtime{{.worker_threads = 1}};
};

TEST_F(AgentScreenshotTest, TheFocusedWindowIsSavedOwnerOnlyUnderScreenshots) {
  auto shot = capture(editor());
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_FALSE(shot->full_screen);
  // Comparing the whole record also shows that no monitor was captured: a full-screen shot would
  // have added "monitor 1".
  EXPECT_EQ(facility.captured(), std::vector<std::string>{"window 5"});
  ASSERT_TRUE(shot->saved_path);
  EXPECT_THAT(*shot->saved_path, ::testing::MatchesRegex("screenshots/agent_[0-9]+_[0-9a-f]{8}\\.jpg"));
  const auto path = home.path() / *shot->saved_path;
  auto bytes = core::base64_decode(shot->jpeg_base64);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(test::read_file(path), std::string(bytes->begin(), bytes->end()));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto second = capture(editor());
  ASSERT_TRUE(second);
  EXPECT_NE(second->saved_path, shot->saved_path) << "the UUID group tells two copies apart";
}

TEST_F(AgentScreenshotTest, WithoutATargetOrAfterAFailedWindowTheFullScreenIsTaken) {
  auto shot = capture(std::nullopt);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->full_screen);
  // Makes windows() return an error at once, so the fallback is reached through a failure rather
  // than the time limit.
  facility.listing_failure = "no display";
  log::Capture capture_log;
  auto fallback = capture(editor());
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->full_screen);
  EXPECT_THAT(capture_log.messages(),
              ::testing::Contains("[Agent] Focused window screenshot failed, falling back to screen: Failed to enumerate "
                                  "windows: no display"));
  // The full screen is the last resort: with no monitor to capture, the call itself fails instead
  // of returning an empty picture.
  facility.monitor_list.clear();
  EXPECT_EQ(capture(std::nullopt), fail("Screenshot failed: No monitors found"));
}

TEST_F(AgentScreenshotTest, AnUncreatableScreenshotsFolderReturnsThePictureWithoutAPath) {
  // A regular file under the folder's name makes creating the directory fail whatever rights the
  // test runs with, which removing write permission would not do for root.
  std::ofstream(home / "screenshots") << "a file in the folder's place";
  log::Capture capture_log;
  auto shot = capture(std::nullopt);
  ASSERT_TRUE(shot);
  EXPECT_FALSE(shot->jpeg_base64.empty());
  EXPECT_FALSE(shot->saved_path);
  EXPECT_THAT(capture_log.messages(), ::testing::Contains(::testing::StartsWith(
                                          "[Agent] Failed to save screenshot: Failed to create screenshots directory: ")));
}

TEST(AgentScreenshotTiming, AStalledWindowListGivesTheWarningAfter1800MsAndTheFullScreen) {
  FakeCaptureFacility facility;
  facility.window_list = {{.id = 5, .title = "Report", .width = 640, .height = 480}};
  facility.stalls = true;
  test::TempDir home;
  core::runtime::Runtime runtime{{.worker_threads = 1, .virtual_time = true}};
  log::Capture capture_log;
  // The task is not joined at once, so the facility, the folder and the runtime must all outlive
  // it.
  auto task = runtime.spawn([&] { return capture_agent_screenshot(facility, home.path(), editor()); });
  // Polls in real time, for at least 5 s before giving up, until the capture is held inside
  // windows(). Advancing the virtual clock earlier could use up the limit before the capture had
  // reached the window list.
  for (int i = 0; i < 5000 && !facility.stalled_once(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(facility.stalled_once());
  // The two steps pin the limit to the millisecond: at 1799 ms the task must still be waiting, and
  // one more makes 1800. The window list stays blocked throughout, so only the time limit can end
  // the wait.
  runtime.advance(1799ms);
  EXPECT_FALSE(task.is_finished());
  runtime.advance(1ms);
  for (int i = 0; i < 5000 && !task.is_finished(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(task.is_finished());
  auto shot = std::move(task).join();
  // Lets the blocked windows() call return while the runtime still exists. The facility's
  // destructor would release it too, but only after the runtime's, since the facility is declared
  // first.
  facility.release();
  ASSERT_TRUE(shot && *shot);
  EXPECT_TRUE((*shot)->full_screen);
  EXPECT_THAT(capture_log.messages(),
              ::testing::Contains("[Agent] Focused window screenshot timed out after 1800ms, falling back to screen"));
}

TEST(ManagedSlot, ConsumingDeletesAPrefetchedCopyRetainingKeepsItDroppingUnclaimedDeletesIt) {
  test::TempDir home;
  std::filesystem::create_directories(home / "screenshots");
  // Puts a file in place and returns a payload naming it relative to the home folder, which the
  // slot receives separately. The picture data is unrelated to the file's content; only the path
  // ties them together.
  auto saved = [&](std::string name) {
    std::ofstream(home / "screenshots" / name) << "jpeg";
    return ScreenshotPayload{"ZGF0YQ==", "screenshots/" + name, ScreenshotSource::focused_window};
  };

  // Consuming hands over the picture data but clears the path, so the caller is not left with the
  // name of a deleted file.
  ScreenshotPayload consumed = consume_managed_screenshot(ManagedScreenshot(home.path(), saved("agent_1_aaaa.jpg")));
  EXPECT_EQ(consumed.data, "ZGF0YQ==");
  EXPECT_FALSE(consumed.saved_path);
  EXPECT_FALSE(std::filesystem::exists(home / "screenshots" / "agent_1_aaaa.jpg"));

  // The temporary slot is gone by the end of this statement, so the file's survival shows that
  // retaining also calls off the deletion on destruction.
  ScreenshotPayload retained = retain_managed_screenshot(ManagedScreenshot(home.path(), saved("agent_2_bbbb.jpg")));
  EXPECT_EQ(retained.saved_path, "screenshots/agent_2_bbbb.jpg");
  EXPECT_TRUE(std::filesystem::exists(home / "screenshots" / "agent_2_bbbb.jpg"));

  { ManagedScreenshot dropped(home.path(), saved("agent_3_cccc.jpg")); }
  EXPECT_FALSE(std::filesystem::exists(home / "screenshots" / "agent_3_cccc.jpg"));

  // Only the agent's own prefetched copies are deleted.
  { ManagedScreenshot kept(home.path(), saved("record_4.jpg")); }
  // This payload has the same folder, data and source as the dropped one above; only the file name
  // differs, so the name is what spares it.
  EXPECT_TRUE(std::filesystem::exists(home / "screenshots" / "record_4.jpg"));
}

}  // namespace
}  // namespace orvane::screenshot
