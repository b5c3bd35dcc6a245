#pragma once
// An 8-bit RGBA bitmap, rows top to bottom, 4 bytes per pixel, no padding.
#include <cstdint>
#include <vector>

namespace orvane::screenshot {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels{};  // width x height x 4 bytes
};

}  // namespace orvane::screenshot
