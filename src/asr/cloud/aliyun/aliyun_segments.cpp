/*
 * Decides how recordings are divided and paced for Aliyun's realtime sessions, and which
 * transcripts are discarded. The functions share no state and can be called in any order. Sizes
 * are computed with saturating integers, and unusable speeds or byte rates are replaced before
 * they reach a division.
 */
#include "asr/cloud/aliyun/aliyun_segments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "asr/cloud/log_target.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::uint64_t kSamplesPerSecond = 16'000;
constexpr std::uint64_t kEventOverheadBytes = 192;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Dividing first detects the overflow without causing it; the zero test guards that division.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) { return a != 0 && b > kMax / a ? kMax : a * b; }
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; }

}  // namespace

bool aliyun_model_supports_streaming(std::string_view model) {
  const std::string_view trimmed = core::trim_white_space(model);
  return trimmed != "fun-asr-flash-2026-06-15" && !trimmed.starts_with("fun-asr-flash-");
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> plan_aliyun_realtime_segments(std::uint64_t total, bool whole) {
  // The early return keeps the plan non-empty for a total of 0. Otherwise 2,000,000 samples give
  // (0, 880000), (880000, 1760000) and (1760000, 2000000).
  if (whole || total == 0) return {{0, total}};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> plan;
  for (std::uint64_t start = 0; start < total; start += kAliyunSegmentSamples) {
    plan.emplace_back(start, std::min(start + kAliyunSegmentSamples, total));
  }
  return plan;
}

std::chrono::nanoseconds aliyun_segment_send_pace(std::uint64_t samples, double speed, double bytes_per_second) {
  if (samples == 0) return std::chrono::nanoseconds::zero();
  // isfinite also rejects NaN and infinity, which would spoil the division below.
  const double factor = std::isfinite(speed) && speed > 0 ? speed : 1.0;
  const double audio_seconds = static_cast<double>(samples) / static_cast<double>(kSamplesPerSecond) / factor;
  double wire_seconds = 0;
  if (std::isfinite(bytes_per_second) && bytes_per_second > 0) {
    const std::uint64_t bytes = saturating_mul(samples, 2);
    // Worked case: 1,600 samples are 3,200 bytes, so 4 x 1,067 + 192 = 4,460 on the wire. At
    // 32,000 bytes per second that is about 0.139 s, which outweighs the 0.1 s of audio at speed
    // 1.
    const std::uint64_t base64 = saturating_add(saturating_mul(4, bytes / 3 + (bytes % 3 != 0 ? 1 : 0)), kEventOverheadBytes);
    wire_seconds = static_cast<double>(base64) / bytes_per_second;
  }
  const double seconds = std::max({audio_seconds, wire_seconds, 0.001});
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
}

std::string drop_near_silent_aliyun_result(std::string_view provider, std::string text, bool near_silent) {
  if (provider != "aliyun_qwen" || !near_silent || core::trim_white_space(text).empty()) return text;
  log::warn(kLogTarget, "[CloudASR] dropping Aliyun ASR result for near-silent audio: {} chars", core::count_chars(text));
  return {};
}

}  // namespace orvane::asr::cloud
