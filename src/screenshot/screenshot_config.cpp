#include "screenshot/screenshot_config.h"

#include <fmt/format.h>

namespace orvane::screenshot {

Result<ScreenshotConfig> checked_screenshot_config(const std::optional<ScreenshotConfig>& config) {
  if (!config) return ScreenshotConfig{};
  if (config->max_width < 100 || config->max_width > 4096) {
    return fail(fmt::format("Invalid screenshot width: {} (must be 100-4096)", config->max_width));
  }
  if (config->quality < 10 || config->quality > 100) {
    return fail(fmt::format("Invalid JPEG quality: {} (must be 10-100)", config->quality));
  }
  return *config;
}

}  // namespace orvane::screenshot
