#pragma once
// Audio as the speech services take it on the wire.
#include <cstdint>
#include <span>
#include <string>

namespace orvane::asr::cloud {

// 16-bit samples as little-endian bytes (2 per sample).
inline std::string pcm_le_bytes(std::span<const std::int16_t> samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) {
    const auto value = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<char>(value & 0xff));
    bytes.push_back(static_cast<char>(value >> 8));
  }
  return bytes;
}

}  // namespace orvane::asr::cloud
