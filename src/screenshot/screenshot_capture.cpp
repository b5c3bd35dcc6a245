#include "screenshot/screenshot_capture.h"

#include <chrono>

#include "core/base64.h"
#include "core/runtime/blocking.h"
#include "log/log.h"
#include "screenshot/jpeg_encoding.h"
#include "screenshot/log_target.h"
#include "screenshot/window_matching.h"

namespace orvane::screenshot {

namespace screenshot_capture {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Steps 3 to 6 of both entry points, the capture given as a blocking job.
template <class Capture>
boost::asio::awaitable<Result<std::string>> capture_and_encode(Capture capture, ScreenshotConfig config,
                                                               Clock::time_point start) {
  Result<RgbaImage> image = co_await core::runtime::spawn_blocking(std::move(capture));
  if (!image) co_return fail(image.error());
  log::debug(kLogTarget, "Screenshot capture completed in {:.2f}ms", ms_since(start));
  auto text = co_await encode_jpeg_base64(std::move(*image), config);
  if (!text) co_return fail(text.error());
  log::debug(kLogTarget, "Screenshot processing completed: base64_chars={}, total_ms={:.2f}", text->size(),
             ms_since(start));
  co_return std::move(*text);
}

}  // namespace
}  // namespace screenshot_capture

boost::asio::awaitable<Result<std::string>> encode_screenshot_jpeg(RgbaImage image, ScreenshotConfig config) {
  auto encode = [image = std::move(image), config]() mutable { return scale_and_encode_jpeg(std::move(image), config); };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(encode));
  } catch (const std::exception& failure) {
    co_return fail(failure.what());
  }
}

boost::asio::awaitable<Result<std::string>> encode_jpeg_base64(RgbaImage image, ScreenshotConfig config) {
  auto bytes = co_await encode_screenshot_jpeg(std::move(image), config);
  if (!bytes) co_return fail(bytes.error());
  co_return core::base64_encode(*bytes);
}

boost::asio::awaitable<Result<std::string>> capture_fullscreen_screenshot_base64(CaptureFacility& facility,
                                                                                 std::optional<ScreenshotConfig> config) {
  auto settings = checked_screenshot_config(config);
  if (!settings) co_return fail(settings.error());
  log::debug(kLogTarget, "Capturing full-screen screenshot: config={}x{}, quality={}", settings->max_width,
             settings->target_height, settings->quality);
  const auto start = screenshot_capture::Clock::now();
  auto capture = [&facility] { return capture_monitor_under_cursor(facility); };
  co_return co_await screenshot_capture::capture_and_encode(std::move(capture), *settings, start);
}

boost::asio::awaitable<Result<std::string>> capture_focused_window_screenshot(CaptureFacility& facility,
                                                                              const input::FocusInfo& focus,
                                                                              std::optional<ScreenshotConfig> config) {
  auto settings = checked_screenshot_config(config);
  if (!settings) co_return fail(settings.error());
  log::debug(kLogTarget, "Capturing focused-window screenshot: target_app={}, config={}x{}, quality={}",
             focus.app_name, settings->max_width, settings->target_height, settings->quality);
  if (focus.window_title) log::debug(kLogTarget, "Window title: {}", *focus.window_title);
  const auto start = screenshot_capture::Clock::now();
  auto capture = [&facility, focus] { return match_capture_window(facility, focus, false); };
  co_return co_await screenshot_capture::capture_and_encode(std::move(capture), *settings, start);
}

}  // namespace orvane::screenshot
