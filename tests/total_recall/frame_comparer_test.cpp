// Frame comparison on grey thumbnails: the score's three fixed cases, the
// mean difference against the caller's threshold, thumbnail sizes, window
// keys and the eviction of the least recently compared window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/siphash.h"
#include "total_recall/frame_compare/frame_comparer.h"

namespace orvane::total_recall {
namespace {

screenshot::RgbaImage grey_frame(std::uint32_t width, std::uint32_t height, std::uint8_t level) {
  screenshot::RgbaImage image{width, height, {}};
  image.pixels.assign(std::size_t{width} * height * 4, level);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

TEST(TotalRecallFrameComparer, ScoresAgainstTheWindowsLastFrame) {
  FrameComparerStore store;
  const auto first = compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 100), 2.0);
  EXPECT_EQ(first.diff_score, 1.0);
  EXPECT_TRUE(first.changed);  // whatever the threshold

  const auto same = compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 100), -1.0);
  EXPECT_EQ(same.diff_score, 0.0);
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(same.frame_hash, first.frame_hash);

  // Ten grey levels brighter on every pixel: 10/255.
  const auto brighter = compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 110), 0.03);
  EXPECT_NEAR(brighter.diff_score, 10.0 / 255.0, 1e-12);
  EXPECT_TRUE(brighter.changed);
  compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 100), 0.0);
  EXPECT_FALSE(compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 110), 0.05).changed);
  compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 100), 0.0);
  EXPECT_FALSE(
      compare_window_frame(store, "WeChat:A", grey_frame(64, 48, 110), std::numeric_limits<double>::quiet_NaN()).changed);

  // A new size scores 1; the next frame of that size is compared normally.
  const auto resized = compare_window_frame(store, "WeChat:A", grey_frame(80, 48, 110), 0.5);
  EXPECT_EQ(resized.diff_score, 1.0);
  EXPECT_TRUE(resized.changed);
  EXPECT_NEAR(compare_window_frame(store, "WeChat:A", grey_frame(80, 48, 120), 0.5).diff_score, 10.0 / 255.0, 1e-12);
}

TEST(TotalRecallFrameComparer, ThumbnailSizesAndDigest) {
  struct Case {
    std::uint32_t width, height, divisor, thumb_width, thumb_height;
  };
  for (const auto& c : std::initializer_list<Case>{{3, 3, 4, 1, 1}, {0, 0, 4, 1, 1}, {1920, 1080, 4, 480, 270},
                                                   {10, 7, 0, 10, 7}, {9, 8, 2, 4, 4}}) {
    FrameComparer comparer;
    comparer.downscale_divisor = c.divisor;
    const auto result = compare_frame(comparer, grey_frame(c.width, c.height, 7), 0.0);
    EXPECT_EQ(comparer.thumbnail_width, c.thumb_width) << c.width << "x" << c.height;
    EXPECT_EQ(comparer.thumbnail_height, c.thumb_height) << c.width << "x" << c.height;
    ASSERT_TRUE(comparer.last_thumbnail);
    EXPECT_EQ(comparer.last_thumbnail->size(), std::size_t{c.thumb_width} * c.thumb_height);
    // The digest covers the byte count first, then the thumbnail.
    core::SipHasher13 hasher;
    hasher.write_u64_le(comparer.last_thumbnail->size());
    for (const auto byte : *comparer.last_thumbnail) hasher.write_byte(byte);
    EXPECT_EQ(result.frame_hash, hasher.finish());
  }
}

TEST(TotalRecallFrameComparer, WindowKeysAndEviction) {
  FrameComparerStore store;
  compare_window_frame(store, "  WeChat:A ", grey_frame(8, 8, 1), 0.0);
  EXPECT_EQ(compare_window_frame(store, "WeChat:A", grey_frame(8, 8, 1), 0.0).diff_score, 0.0);
  compare_window_frame(store, "   ", grey_frame(8, 8, 1), 0.0);
  EXPECT_TRUE(store.comparers.contains("__unknown__"));

  FrameComparerStore full;
  for (int i = 0; i < 256; ++i) compare_window_frame(full, "w" + std::to_string(i), grey_frame(8, 8, 1), 0.0);
  compare_window_frame(full, "w0", grey_frame(8, 8, 1), 0.0);  // w0 is now the most recent
  compare_window_frame(full, "w256", grey_frame(8, 8, 1), 0.0);
  EXPECT_EQ(full.comparers.size(), 256u);
  EXPECT_EQ(full.recency.size(), 256u);
  EXPECT_TRUE(full.comparers.contains("w0"));
  EXPECT_FALSE(full.comparers.contains("w1"));
  // An evicted window starts afresh.
  EXPECT_EQ(compare_window_frame(full, "w1", grey_frame(8, 8, 1), 0.0).diff_score, 1.0);
  EXPECT_FALSE(full.comparers.contains("w2"));
}

}  // namespace
}  // namespace orvane::total_recall
