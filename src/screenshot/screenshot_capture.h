#pragma once
// The two screenshot entry points: the monitor under the cursor, and the
// window of a target application (lenient matching with the full-screen
// fallback), each as base64 JPEG text. Capture and encoding run on the
// blocking pool; awaited from a runtime task.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "core/result.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "screenshot/screenshot_config.h"

namespace orvane::screenshot {

boost::asio::awaitable<Result<std::string>> capture_fullscreen_screenshot_base64(
    CaptureFacility& facility, std::optional<ScreenshotConfig> config = std::nullopt);

// No time limit of its own: callers bound it.
boost::asio::awaitable<Result<std::string>> capture_focused_window_screenshot(
    CaptureFacility& facility, const input::FocusInfo& focus, std::optional<ScreenshotConfig> config = std::nullopt);

// scale_and_encode_jpeg on the blocking pool: the JPEG bytes, or the
// encoder's error, or the text of a worker that failed.
boost::asio::awaitable<Result<std::string>> encode_screenshot_jpeg(RgbaImage image, ScreenshotConfig config);

// encode_screenshot_jpeg as standard base64 text.
boost::asio::awaitable<Result<std::string>> encode_jpeg_base64(RgbaImage image, ScreenshotConfig config);

}  // namespace orvane::screenshot
