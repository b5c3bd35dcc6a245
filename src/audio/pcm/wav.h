#pragma once
// RIFF/WAVE files of 16-bit PCM: the history stores recordings this way and
// reads them back for retries.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::audio {

struct WavFormat {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 48000;  // Hz
  std::uint16_t bits_per_sample = 16;
  bool is_float = false;  // IEEE float samples rather than integers

  bool operator==(const WavFormat&) const = default;
};

struct WavAudio {
  std::vector<std::int16_t> samples;  // interleaved as stored
  WavFormat wav_format;
};

// The header must be whole and consistent (non-zero rate and channels, a data
// chunk that fits in the file); only 16-bit audio is accepted.
Result<WavAudio> read_wav_i16(std::string_view bytes);

// A canonical 44-byte header followed by the samples, little-endian.
std::string write_wav_i16(std::span<const std::int16_t> samples, std::uint32_t sample_rate, std::uint16_t channels = 1);

}  // namespace orvane::audio
