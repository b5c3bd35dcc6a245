#pragma once
// A captured bitmap scaled to the configured width (Lanczos3), flattened
// onto the light background and encoded as JPEG. Blocking: callers run it
// on the blocking pool.
#include <cstdint>
#include <string>

#include "core/result.h"
#include "screenshot/rgba_image.h"
#include "screenshot/screenshot_config.h"

namespace orvane::screenshot {

// The output height when a `width` x `height` image is scaled to
// `max_width`: `target_height` when set, else the height in proportion,
// rounded half away from zero and at least 1.
std::uint32_t scaled_height(std::uint32_t width, std::uint32_t height, const ScreenshotConfig& config);

// RGB bytes of the image: opaque pixels keep their colour, others are
// blended onto (249, 250, 251) as (c x a + b x (255 - a) + 127) / 255.
std::string flatten_onto_background(const RgbaImage& image);

// The JPEG bytes, or "Failed to create source image: {}",
// "Failed to resize image: {}", "Failed to encode image as JPEG: {}".
Result<std::string> scale_and_encode_jpeg(RgbaImage image, const ScreenshotConfig& config);

}  // namespace orvane::screenshot
