// Scaling, flattening and JPEG encoding of screenshots, and the settings
// a caller may give.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>

#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "fake_capture_facility.h"
#include "screenshot/jpeg_encoding.h"
#include "screenshot/screenshot_capture.h"

namespace orvane::screenshot {
namespace {

using testing::FakeCaptureFacility;
using testing::solid;

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::string& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Decoded out{info.output_width, info.output_height, {}};
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

TEST(ScreenshotSettings, WidthAndQualityLimitsWithTheWidthFirst) {
  const struct {
    std::uint32_t width;
    std::uint8_t quality;
    std::optional<std::string> failure;
  } cases[] = {
      {99, 94, "Invalid screenshot width: 99 (must be 100-4096)"},
      {100, 94, std::nullopt},
      {4096, 94, std::nullopt},
      {4097, 94, "Invalid screenshot width: 4097 (must be 100-4096)"},
      {1024, 9, "Invalid JPEG quality: 9 (must be 10-100)"},
      {1024, 10, std::nullopt},
      {1024, 100, std::nullopt},
      {1024, 101, "Invalid JPEG quality: 101 (must be 10-100)"},
      {99, 101, "Invalid screenshot width: 99 (must be 100-4096)"},
  };
  for (const auto& c : cases) {
    auto checked = checked_screenshot_config(ScreenshotConfig{c.width, 0, c.quality});
    if (c.failure) {
      EXPECT_EQ(checked, fail(*c.failure)) << c.width << "/" << int(c.quality);
    } else {
      EXPECT_TRUE(checked) << c.width << "/" << int(c.quality);
    }
  }
  auto defaults = checked_screenshot_config(std::nullopt);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->max_width, 2048u);
  EXPECT_EQ(defaults->target_height, 0u);
  EXPECT_EQ(defaults->quality, 94);
}

TEST(ScreenshotEncoding, ScalesOnlyWiderImagesAndUsesTheTargetHeightOnlyThen) {
  const struct {
    std::uint32_t width, height;
    ScreenshotConfig config;
    std::uint32_t out_width, out_height;
  } cases[] = {
      {4000, 3000, {}, 2048, 1536},
      {2048, 100, {}, 2048, 100},
      {2049, 100, {}, 2048, 100},
      {2000, 2000, {1000, 500, 90}, 1000, 500},
      {900, 700, {1000, 500, 90}, 900, 700},
      {3000, 1, {}, 2048, 1},
  };
  for (const auto& c : cases) {
    auto jpeg = scale_and_encode_jpeg(solid(c.width, c.height, 40, 90, 200), c.config);
    ASSERT_TRUE(jpeg) << jpeg.error();
    const Decoded decoded = decode(*jpeg);
    EXPECT_EQ(decoded.width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(decoded.height, c.out_height) << c.width << "x" << c.height;
    const std::size_t middle = (static_cast<std::size_t>(decoded.height / 2) * decoded.width + decoded.width / 2) * 3;
    EXPECT_NEAR(decoded.rgb[middle], 40, 6);
    EXPECT_NEAR(decoded.rgb[middle + 1], 90, 6);
    EXPECT_NEAR(decoded.rgb[middle + 2], 200, 6);
  }
}

TEST(ScreenshotEncoding, ATransparentPixelTakesTheBackgroundAndAnOpaqueOneKeepsItsColour) {
  RgbaImage image{2, 1, {10, 20, 30, 0, 10, 20, 30, 255}};
  EXPECT_EQ(flatten_onto_background(image), std::string({char(249), char(250), char(251), 10, 20, 30}));
  RgbaImage half{1, 1, {0, 0, 0, 128}};
  EXPECT_EQ(flatten_onto_background(half), std::string({char(124), char(125), char(125)}));

  RgbaImage clear{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 0)};
  auto jpeg = scale_and_encode_jpeg(std::move(clear), ScreenshotConfig{});
  ASSERT_TRUE(jpeg);
  const Decoded decoded = decode(*jpeg);
  EXPECT_NEAR(decoded.rgb[0], 249, 3);
  EXPECT_NEAR(decoded.rgb[1], 250, 3);
  EXPECT_NEAR(decoded.rgb[2], 251, 3);
}

TEST(ScreenshotCapture, TheFullScreenOfA4000PixelMonitorIs2048WideAtQuality94) {
  FakeCaptureFacility facility;
  facility.monitor_list = {{1, 0, 0, 4000, 3000}};
  core::runtime::Runtime runtime{{.worker_threads = 1}};
  auto text = runtime.spawn([&] { return capture_fullscreen_screenshot_base64(facility); }).join();
  ASSERT_TRUE(text && *text) << (text && !*text ? text->error() : "");
  auto bytes = core::base64_decode(**text);
  ASSERT_TRUE(bytes);
  const Decoded decoded = decode(std::string(bytes->begin(), bytes->end()));
  EXPECT_EQ(decoded.width, 2048u);
  EXPECT_EQ(decoded.height, 1536u);
  auto refused = runtime.spawn([&] { return capture_fullscreen_screenshot_base64(facility, ScreenshotConfig{99, 0, 80}); }).join();
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, fail("Invalid screenshot width: 99 (must be 100-4096)"));
  EXPECT_EQ(facility.captured(), std::vector<std::string>{"monitor 1"}) << "a refused setting captures nothing";
}

}  // namespace
}  // namespace orvane::screenshot
