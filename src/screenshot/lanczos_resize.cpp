#include "screenshot/lanczos_resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace orvane::screenshot {

namespace lanczos_resize {

constexpr double kSupport = 3.0;  // lobes on each side
constexpr int kWeightBits = 22;   // 255 x the kernel's largest sum of |weights| stays below 2^31
constexpr std::int32_t kHalf = 1 << (kWeightBits - 1);

double lanczos3(double x) {
  x = std::abs(x);
  if (x >= kSupport) return 0.0;
  if (x < 1e-8) return 1.0;
  const double pi_x = std::numbers::pi * x;
  return kSupport * std::sin(pi_x) * std::sin(pi_x / kSupport) / (pi_x * pi_x);
}

// For each output position along one axis: the first source index and the
// fixed-point weights of the source pixels from there on.
struct AxisTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::int32_t> weights;  // `stride` per output position
  std::uint32_t stride = 0;
};

AxisTaps axis_taps(std::uint32_t source_size, std::uint32_t target_size) {
  const double scale = static_cast<double>(source_size) / target_size;
  const double filter_scale = std::max(scale, 1.0);
  const double support = kSupport * filter_scale;
  AxisTaps taps;
  taps.stride = static_cast<std::uint32_t>(std::ceil(support)) * 2 + 1;
  taps.first.resize(target_size);
  taps.count.resize(target_size);
  taps.weights.assign(static_cast<std::size_t>(target_size) * taps.stride, 0);
  std::vector<double> exact(taps.stride);
  for (std::uint32_t out = 0; out < target_size; ++out) {
    const double center = (out + 0.5) * scale;
    const auto from = static_cast<std::int64_t>(std::max(0.0, std::floor(center - support)));
    const auto to = std::min<std::int64_t>(source_size, static_cast<std::int64_t>(std::ceil(center + support)));
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(to - from, taps.stride));
    double sum = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      exact[k] = lanczos3((static_cast<double>(from + k) - center + 0.5) / filter_scale);
      sum += exact[k];
    }
    std::int32_t* weights = &taps.weights[static_cast<std::size_t>(out) * taps.stride];
    for (std::uint32_t k = 0; k < n; ++k) {
      weights[k] = static_cast<std::int32_t>(std::lround(exact[k] / sum * (1 << kWeightBits)));
    }
    taps.first[out] = static_cast<std::uint32_t>(from);
    taps.count[out] = n;
  }
  return taps;
}

// Rounded to the nearest byte: the sums start at one half.
std::uint8_t to_byte(std::int32_t sum) { return static_cast<std::uint8_t>(std::clamp(sum >> kWeightBits, 0, 255)); }

// Runs `band(first, end)` over [0, rows) split into a few bands, one
// thread each: the passes write disjoint output rows.
template <class Band>
void in_bands(std::uint32_t rows, const Band& band) {
  constexpr std::uint32_t kMaxThreads = 4;
  constexpr std::uint32_t kMinRowsPerBand = 64;
  const std::uint32_t threads =
      std::clamp<std::uint32_t>(std::min(std::thread::hardware_concurrency(), rows / kMinRowsPerBand), 1, kMaxThreads);
  std::vector<std::jthread> helpers;
  const std::uint32_t per_band = (rows + threads - 1) / threads;
  for (std::uint32_t first = per_band; first < rows; first += per_band) {
    helpers.emplace_back([&band, first, end = std::min(rows, first + per_band)] { band(first, end); });
  }
  band(0, std::min(rows, per_band));
}

// The loops below are built for AVX2 too and chosen when the processor has it.
#define ORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

// Along each row: every output pixel from a short run of source pixels.
ORVANE_VECTOR_CLONES void resize_row_band(const RgbaImage& source, const AxisTaps& taps, RgbaImage& out,
                                          std::uint32_t first_y, std::uint32_t end_y) {
  for (std::uint32_t y = first_y; y < end_y; ++y) {
    const std::uint8_t* row = &source.pixels[static_cast<std::size_t>(y) * source.width * 4];
    std::uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * out.width * 4];
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::int32_t* weights = &taps.weights[static_cast<std::size_t>(x) * taps.stride];
      const std::uint8_t* pixel = row + static_cast<std::size_t>(taps.first[x]) * 4;
      std::int32_t sum[4] = {kHalf, kHalf, kHalf, kHalf};
      for (std::uint32_t k = 0; k < taps.count[x]; ++k, pixel += 4) {
        for (int c = 0; c < 4; ++c) sum[c] += weights[k] * pixel[c];
      }
      for (int c = 0; c < 4; ++c) target[x * 4 + c] = to_byte(sum[c]);
    }
  }
}

// Down each column: every output row as a weighted sum of whole source
// rows, a block of bytes at a time so that the sums stay in the first-level
// cache, four source rows per sweep, along contiguous bytes.
ORVANE_VECTOR_CLONES void resize_column_band(const RgbaImage& source, const AxisTaps& taps, RgbaImage& out,
                                             std::uint32_t first_y, std::uint32_t end_y) {
  constexpr std::size_t kBlock = 1024;
  const std::size_t row_bytes = static_cast<std::size_t>(source.width) * 4;
  alignas(64) std::int32_t sum[kBlock];
  for (std::uint32_t y = first_y; y < end_y; ++y) {
    const std::int32_t* weights = &taps.weights[static_cast<std::size_t>(y) * taps.stride];
    const std::uint8_t* first_row = &source.pixels[taps.first[y] * row_bytes];
    const std::uint32_t count = taps.count[y];
    std::uint8_t* target = &out.pixels[y * row_bytes];
    for (std::size_t start = 0; start < row_bytes; start += kBlock) {
      const std::size_t n = std::min(kBlock, row_bytes - start);
      for (std::size_t i = 0; i < n; ++i) sum[i] = kHalf;
      std::uint32_t k = 0;
      for (; k + 4 <= count; k += 4) {
        const std::uint8_t* __restrict r0 = first_row + k * row_bytes + start;
        const std::uint8_t* __restrict r1 = r0 + row_bytes;
        const std::uint8_t* __restrict r2 = r1 + row_bytes;
        const std::uint8_t* __restrict r3 = r2 + row_bytes;
        const std::int32_t w0 = weights[k], w1 = weights[k + 1], w2 = weights[k + 2], w3 = weights[k + 3];
        for (std::size_t i = 0; i < n; ++i) sum[i] += w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i];
      }
      for (; k < count; ++k) {
        const std::uint8_t* __restrict row = first_row + k * row_bytes + start;
        const std::int32_t weight = weights[k];
        for (std::size_t i = 0; i < n; ++i) sum[i] += weight * row[i];
      }
      for (std::size_t i = 0; i < n; ++i) target[start + i] = to_byte(sum[i]);
    }
  }
}

RgbaImage resize_rows(const RgbaImage& source, std::uint32_t width) {
  const AxisTaps taps = axis_taps(source.width, width);
  RgbaImage out{width, source.height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * source.height * 4)};
  in_bands(source.height, [&](std::uint32_t first, std::uint32_t end) { resize_row_band(source, taps, out, first, end); });
  return out;
}

RgbaImage resize_columns(const RgbaImage& source, std::uint32_t height) {
  const AxisTaps taps = axis_taps(source.height, height);
  RgbaImage out{source.width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(source.width) * height * 4)};
  in_bands(height, [&](std::uint32_t first, std::uint32_t end) { resize_column_band(source, taps, out, first, end); });
  return out;
}

}  // namespace lanczos_resize

RgbaImage resize_lanczos3(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
  using namespace lanczos_resize;
  // Columns first: their pass runs along whole rows, which vectorises well,
  // and leaves the costlier row pass fewer rows.
  if (height == source.height) return width == source.width ? source : resize_rows(source, width);
  RgbaImage down = resize_columns(source, height);
  return width == source.width ? down : resize_rows(down, width);
}

}  // namespace orvane::screenshot
