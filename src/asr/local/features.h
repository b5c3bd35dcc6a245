#pragma once
// The SenseVoice audio front end: 16 kHz, dither, pre-emphasis, 25 ms Hamming
// frames every 10 ms, 512-point power spectrum, 80 log-mel energies, and
// low-frame-rate stacking of 7 frames every 6 into rows of 560 values.
// No mean or variance normalisation. Any thread may call; the shared tables
// are built once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace orvane::asr::local {

inline constexpr std::size_t kMelBands = 80;
inline constexpr std::size_t kLfrStack = 7;
inline constexpr std::size_t kLfrShift = 6;
inline constexpr std::size_t kFeatureWidth = kMelBands * kLfrStack;  // 560

// Row-major rows × 560 values.
struct FeatureMatrix {
  std::vector<float> values;
  std::size_t rows = 0;
};

// Independent 32-bit draws for the dither.
class DitherSource {
 public:
  virtual ~DitherSource() = default;
  virtual std::uint32_t next_u32() = 0;
};

// The calling thread's generator, seeded from the operating system.
DitherSource& thread_dither_source();

// `dither` null: no dither (reproducible features, for tests and benchmarks).
// Fails only when no sample remains after resampling to 16 kHz.
Result<FeatureMatrix> sensevoice_features(std::span<const std::int16_t> samples, std::uint32_t sample_rate,
                                          DitherSource* dither);
inline Result<FeatureMatrix> sensevoice_features(std::span<const std::int16_t> samples, std::uint32_t sample_rate) {
  return sensevoice_features(samples, sample_rate, &thread_dither_source());
}

// Linear interpolation to 16 kHz (no low-pass), on the 2^-15 scale.
std::vector<float> resample_to_16k(std::span<const std::int16_t> samples, std::uint32_t sample_rate);

// Re^2 + Im^2 of bins 0..length/2 of the first min(length, 512) values.
std::vector<float> frame_power_spectrum(std::span<const float> frame, std::size_t length);

// n_mels × (n_fft/2 + 1) triangular mel weights, row-major.
std::vector<float> mel_filter_weights(std::size_t n_fft, std::size_t n_mels, std::uint32_t sample_rate);

// The shared 80 × 257 weights for 512 points at 16 kHz.
const std::vector<float>& mel_filterbank();

}  // namespace orvane::asr::local
