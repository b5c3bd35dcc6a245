/*
 * Takes a screenshot for the agent, of the focused window if one is given and can be captured in
 * time, otherwise of the whole screen, and saves a copy below the base folder. Failing to capture
 * the screen is an error, while a failed save is only logged and the shot is returned without its
 * path. screenshot_prefetch_task chains the capture with managed_agent_screenshot, which packs the
 * shot and its base folder into a ManagedScreenshot.
 */
#include "screenshot/agent_screenshot.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "core/atomic_file.h"
#include "core/base64.h"
#include "core/clock.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/uuid.h"
#include "log/log.h"
#include "screenshot/log_target.h"
#include "screenshot/screenshot_capture.h"

namespace orvane::screenshot {

namespace agent_screenshot {
namespace {

using namespace std::chrono_literals;

// The sum has the type of milliseconds, 1800 in all, so no fraction is lost.
constexpr auto kFocusedWindowLimit = 1s + 800ms;

std::string copy_name() {
  const auto since_epoch = core::system_clock().now_utc().time_since_epoch();
  // A clock set before 1970 gives a negative count; clamping it to 0 keeps a minus sign out of the
  // name.
  const long long ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  const std::string uuid = core::uuid_v4();
  // The UUID's first group, eight hex digits, tells apart copies made in the same millisecond, as
  // in agent_1700000000000_3f2a9c1e.jpg.
  return fmt::format("agent_{}_{}.jpg", ms, uuid.substr(0, uuid.find('-')));
}

// The relative path of the saved copy; screen contents, so owner-only and written whole.
Result<std::string> save_copy(const std::filesystem::path& base_dir, const std::string& jpeg_base64) {
  const std::string name = copy_name();
  const std::filesystem::path folder = base_dir / "screenshots";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("Failed to create screenshots directory: " + error.message());
  const std::filesystem::path path = folder / name;
  log::debug(kLogTarget, "Saving screenshot to: {}", path.string());
  auto bytes = core::base64_decode(jpeg_base64);
  // Decoded before anything is written, so bad Base64 leaves no image file behind, though the
  // folder may have been created.
  if (!bytes) return fail("Failed to decode Base64: " + bytes.error());
  const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = core::write_file_atomically(path, content); !written) {
    return fail("Failed to write screenshot file: " + written.error());
  }
  log::debug(kLogTarget, "Screenshot saved, size: {} KB", bytes->size() / 1024);
  // Relative to base_dir, which a reader of this path must put in front.
  return "screenshots/" + name;
}

}  // namespace
}  // namespace agent_screenshot

boost::asio::awaitable<Result<AgentScreenshot>> capture_agent_screenshot(CaptureFacility& facility,
                                                                         std::filesystem::path base_dir,
                                                                         std::optional<input::FocusInfo> target) {
  using namespace agent_screenshot;
  // The parameter is moved from here, so later steps take the folder from shot.base_dir.
  AgentScreenshot shot{.base_dir = std::move(base_dir)};
  if (target) {
    // The result has two layers: the outer one is empty when the time ran out, the inner one holds
    // the capture's own error or its text.
    auto focused = co_await core::runtime::timeout(kFocusedWindowLimit, capture_focused_window_screenshot(facility, *target));
    if (!focused) {
      log::warn(kLogTarget, "[Agent] Focused window screenshot timed out after {}ms, falling back to screen",
                std::chrono::duration_cast<std::chrono::milliseconds>(kFocusedWindowLimit).count());
    } else if (!*focused) {
      log::warn(kLogTarget, "[Agent] Focused window screenshot failed, falling back to screen: {}", focused->error());
    } else {
      shot.jpeg_base64 = std::move(**focused);
    }
  }
  // One test covers every way to be without an image: no target, a timeout, a failed capture, or
  // one that succeeded with empty text.
  if (shot.jpeg_base64.empty()) {
    auto screen = co_await capture_fullscreen_screenshot_base64(facility);
    if (!screen) co_return fail("Screenshot failed: " + screen.error());
    shot.jpeg_base64 = std::move(*screen);
    // Set only on this path; managed_agent_screenshot later derives the payload's source from it.
    shot.full_screen = true;
  }
  // By value: an aborted task leaves the save running on its own.
  auto save = [base_dir = shot.base_dir, text = shot.jpeg_base64] { return save_copy(base_dir, text); };
  // Decoding and disk writes block, so they run apart from the coroutine, which waits here for the
  // path or the error.
  auto saved = co_await core::runtime::spawn_blocking(std::move(save));
  if (saved) {
    shot.saved_path = std::move(*saved);
  } else {
    log::warn(kLogTarget, "[Agent] Failed to save screenshot: {}", saved.error());
  }
  co_return shot;
}

ManagedScreenshot managed_agent_screenshot(AgentScreenshot shot) {
  // The strings are moved out rather than copied; full_screen is a plain flag and still readable
  // afterwards.
  ScreenshotPayload payload{std::move(shot.jpeg_base64), std::move(shot.saved_path),
                            shot.full_screen ? ScreenshotSource::screen : ScreenshotSource::focused_window};
  return ManagedScreenshot(std::move(shot.base_dir), std::move(payload));
}

boost::asio::awaitable<Result<ManagedScreenshot>> screenshot_prefetch_task(std::shared_ptr<CaptureFacility> facility,
                                                                           std::filesystem::path config_dir,
                                                                           std::optional<input::FocusInfo> focus) {
  // The facility is passed on by reference. The shared_ptr parameter lives in this coroutine's
  // frame and keeps it alive while the capture is suspended.
  auto shot = co_await capture_agent_screenshot(*facility, std::move(config_dir), std::move(focus));
  if (!shot) co_return fail(shot.error());
  co_return managed_agent_screenshot(std::move(*shot));
}

}  // namespace orvane::screenshot
