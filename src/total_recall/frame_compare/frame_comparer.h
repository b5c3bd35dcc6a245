#pragma once
// Whether a window's picture changed since its last capture: each window
// keeps a small grey thumbnail of its last frame and its digest, and a new
// frame is scored against them (0 identical, 1 nothing to compare with or a
// new size, else the mean grey difference as a fraction of 255). The store
// keeps `capacity` windows and forgets the least recently compared first.
// Used by one task at a time (the observer run that owns it); no lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screenshot/rgba_image.h"

namespace orvane::total_recall {

struct FrameComparison {
  double diff_score = 1.0;
  std::uint64_t frame_hash = 0;  // digest of the new thumbnail
  bool changed = true;
};

// The last frame of one window.
struct FrameComparer {
  std::optional<std::uint64_t> last_hash;
  std::optional<std::vector<std::uint8_t>> last_thumbnail;  // grey, one byte per pixel, rows top to bottom
  std::uint32_t downscale_divisor = 4;                        // 0 counts as 1
  std::uint32_t thumbnail_width = 0;
  std::uint32_t thumbnail_height = 0;
};

struct FrameComparerStore {
  std::deque<std::string> recency;  // window keys, least recently used first
  std::unordered_map<std::string, FrameComparer> comparers;  // the same keys
  std::uint32_t downscale_divisor = 4;
  std::size_t capacity = 256;
};

// Compares the frame with the last one of the window `key` (trimmed; blank is
// "__unknown__") and remembers it. `changed` is score > threshold (never for
// a NaN threshold), except that a first frame or a new size always changed.
FrameComparison compare_window_frame(FrameComparerStore& store, std::string_view key,
                                     const screenshot::RgbaImage& frame, double threshold);

FrameComparison compare_frame(FrameComparer& comparer, const screenshot::RgbaImage& frame, double threshold);

// SipHash-1-3 with zero keys over the byte count (u64, little-endian) and the bytes.
std::uint64_t hash_frame_bytes(std::span<const std::uint8_t> bytes);

}  // namespace orvane::total_recall
