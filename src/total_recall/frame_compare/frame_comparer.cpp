#include "total_recall/frame_compare/frame_comparer.h"

#include <algorithm>
#include <cmath>

#include "core/siphash.h"
#include "core/text.h"

namespace orvane::total_recall {

namespace frame_comparer {

// Nearest-neighbour scaling to width x height and Rec. 709 luma in one pass
// (weights 54, 183, 19 of 256; alpha ignored).
std::vector<std::uint8_t> grey_thumbnail(const screenshot::RgbaImage& frame, std::uint32_t width,
                                         std::uint32_t height) {
  std::vector<std::uint8_t> thumbnail(static_cast<std::size_t>(width) * height, 0);
  if (frame.width == 0 || frame.height == 0 || frame.pixels.size() < std::size_t{frame.width} * frame.height * 4) {
    return thumbnail;
  }
  std::vector<std::size_t> column_offsets(width);
  for (std::uint32_t x = 0; x < width; ++x) {
    column_offsets[x] = ((2 * std::uint64_t{x} + 1) * frame.width / (2 * std::uint64_t{width})) * 4;
  }
  std::uint8_t* out = thumbnail.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t source_row = (2 * std::uint64_t{y} + 1) * frame.height / (2 * std::uint64_t{height});
    const std::uint8_t* row = frame.pixels.data() + source_row * frame.width * 4;
    for (const std::size_t offset : column_offsets) {
      const std::uint8_t* pixel = row + offset;
      *out++ = static_cast<std::uint8_t>((54u * pixel[0] + 183u * pixel[1] + 19u * pixel[2] + 128u) >> 8);
    }
  }
  return thumbnail;
}

double mean_grey_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += static_cast<std::uint64_t>(std::abs(int{a[i]} - int{b[i]}));
  return static_cast<double>(sum) / (static_cast<double>(a.size()) * 255.0);
}

}  // namespace frame_comparer

std::uint64_t hash_frame_bytes(std::span<const std::uint8_t> bytes) {
  core::SipHasher13 hasher(0, 0);
  hasher.write_u64_le(bytes.size());
  hasher.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return hasher.finish();
}

FrameComparison compare_frame(FrameComparer& comparer, const screenshot::RgbaImage& frame, double threshold) {
  const std::uint32_t divisor = std::max<std::uint32_t>(comparer.downscale_divisor, 1);
  const std::uint32_t width = std::max<std::uint32_t>(frame.width / divisor, 1);
  const std::uint32_t height = std::max<std::uint32_t>(frame.height / divisor, 1);
  std::vector<std::uint8_t> thumbnail = frame_comparer::grey_thumbnail(frame, width, height);
  const std::uint64_t digest = hash_frame_bytes(thumbnail);

  FrameComparison result{1.0, digest, true};
  if (!comparer.last_thumbnail) {
    // The first frame of the window.
  } else if (comparer.last_hash == digest) {
    result.diff_score = 0.0;
    result.changed = false;
  } else if (comparer.thumbnail_width != width || comparer.thumbnail_height != height) {
    // The window changed size.
  } else {
    result.diff_score = frame_comparer::mean_grey_difference(thumbnail, *comparer.last_thumbnail);
    result.changed = result.diff_score > threshold;
  }
  comparer.last_hash = digest;
  comparer.last_thumbnail = std::move(thumbnail);
  comparer.thumbnail_width = width;
  comparer.thumbnail_height = height;
  return result;
}

FrameComparison compare_window_frame(FrameComparerStore& store, std::string_view key,
                                     const screenshot::RgbaImage& frame, double threshold) {
  std::string window(core::trim_white_space(key));
  if (window.empty()) window = "__unknown__";
  auto known = store.comparers.find(window);
  if (known != store.comparers.end()) {
    store.recency.erase(std::find(store.recency.begin(), store.recency.end(), window));
    store.recency.push_back(window);
  } else {
    while (store.comparers.size() >= store.capacity && !store.recency.empty()) {
      store.comparers.erase(store.recency.front());
      store.recency.pop_front();
    }
    store.recency.push_back(window);
    FrameComparer comparer;
    comparer.downscale_divisor = store.downscale_divisor;
    known = store.comparers.emplace(std::move(window), std::move(comparer)).first;
  }
  return compare_frame(known->second, frame, threshold);
}

}  // namespace orvane::total_recall
