#pragma once
// Linear resampling of whole 16-bit recordings, e.g. 48 kHz capture to the
// 16 kHz most recognisers take.
#include <cstdint>
#include <span>
#include <vector>

namespace orvane::audio {

// Output length ceil(n × target ÷ source) or slightly less; equal rates copy.
std::vector<std::int16_t> resample_linear_i16(std::span<const std::int16_t> samples, std::uint32_t source_rate,
                                              std::uint32_t target_rate);

}  // namespace orvane::audio
