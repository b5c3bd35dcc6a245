#pragma once
// Lanczos3 resampling of an RGBA bitmap (each channel on its own, alpha
// included), one axis after the other, with the weights of each output row
// and column worked out once as fixed-point integers. Downscaling widens the
// kernel by the scale, so every source pixel counts. Blocking: callers run
// it on the blocking pool.
#include <cstdint>

#include "screenshot/rgba_image.h"

namespace orvane::screenshot {

// `width` and `height` at least 1; an unchanged axis is copied as it is.
RgbaImage resize_lanczos3(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace orvane::screenshot
