// The Lanczos3 resampler: flat areas keep their colour and alpha exactly,
// straight ramps stay straight along either axis (the kernel reproduces a
// linear function away from the edges), and every band of rows agrees.
#include <gtest/gtest.h>

#include <cstdlib>

#include "screenshot/lanczos_resize.h"

namespace orvane::screenshot {
namespace {

RgbaImage filled(std::uint32_t width, std::uint32_t height, auto pixel) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 4> value = pixel(x, y);
      std::copy(value.begin(), value.end(), &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
    }
  }
  return image;
}

std::uint8_t channel(const RgbaImage& image, std::uint32_t x, std::uint32_t y, int c) {
  return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
}

TEST(LanczosResize, AFlatPictureKeepsItsColourAndAlpha) {
  const auto flat = filled(300, 200, [](auto, auto) { return std::array<std::uint8_t, 4>{12, 200, 99, 100}; });
  const RgbaImage scaled = resize_lanczos3(flat, 100, 50);
  ASSERT_EQ(scaled.width, 100u);
  ASSERT_EQ(scaled.height, 50u);
  ASSERT_EQ(scaled.pixels.size(), 100u * 50 * 4);
  for (std::size_t i = 0; i < scaled.pixels.size(); i += 4) {
    ASSERT_EQ((std::array{scaled.pixels[i], scaled.pixels[i + 1], scaled.pixels[i + 2], scaled.pixels[i + 3]}),
              (std::array<std::uint8_t, 4>{12, 200, 99, 100}))
        << "pixel " << i / 4;
  }
  // An unchanged size is a copy.
  EXPECT_EQ(resize_lanczos3(flat, 300, 200).pixels, flat.pixels);
}

TEST(LanczosResize, RampsStayStraightOnBothAxesAndInEveryBand) {
  // Value x/2 across, y/4 down: halving the width and quartering the height
  // give out_x + 0.25 and out_y + 0.375 in the middle of the picture.
  const auto ramp = filled(512, 1024, [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 4), 7, 255};
  });
  const RgbaImage scaled = resize_lanczos3(ramp, 256, 256);
  for (std::uint32_t y = 8; y < 248; ++y) {
    for (std::uint32_t x = 8; x < 248; x += 15) {
      ASSERT_LE(std::abs(channel(scaled, x, y, 0) - static_cast<int>(x)), 1) << x << "," << y;
      ASSERT_LE(std::abs(channel(scaled, x, y, 1) - static_cast<int>(y)), 1) << x << "," << y;
      ASSERT_EQ(channel(scaled, x, y, 2), 7);
      ASSERT_EQ(channel(scaled, x, y, 3), 255);
    }
  }
}

}  // namespace
}  // namespace orvane::screenshot
