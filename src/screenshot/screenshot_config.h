#pragma once
// The capture setting of a screenshot: the widest output, the height used
// when scaling, and the JPEG quality.
#include <cstdint>
#include <optional>

#include "core/result.h"

namespace orvane::screenshot {

struct ScreenshotConfig {
  std::uint32_t max_width = 2048;   // pixels; wider images are scaled down; 0: never scaled
  std::uint32_t target_height = 0;  // pixels when scaling; 0 keeps the aspect ratio
  std::uint8_t quality = 94;        // JPEG quality
};

// The defaults without a configuration; a given one must have a width in
// 100..=4096 and a quality in 10..=100 (the width is checked first).
Result<ScreenshotConfig> checked_screenshot_config(const std::optional<ScreenshotConfig>& config);

}  // namespace orvane::screenshot
