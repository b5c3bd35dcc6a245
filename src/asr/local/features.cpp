#include "asr/local/features.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <cstring>

#include "core/random.h"

namespace orvane::asr::local {
namespace {

constexpr std::size_t kFftSize = 512;
constexpr std::size_t kBins = kFftSize / 2 + 1;
constexpr std::size_t kFrameLength = 400;
constexpr std::size_t kFrameShift = 160;
constexpr float kTwoPi = 6.2831855f;

class ThreadDither final : public DitherSource {
 public:
  ThreadDither() {
    std::array<std::uint8_t, sizeof(std::uint32_t) * 8> seed_bytes{};
    core::fill_random(seed_bytes);
    std::array<std::uint32_t, 8> seed{};
    std::memcpy(seed.data(), seed_bytes.data(), seed_bytes.size());
    std::seed_seq sequence(seed.begin(), seed.end());
    engine_.seed(sequence);
  }
  std::uint32_t next_u32() override { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// The window, the FFT plan and the mel weights (as per-band ranges), built once.
struct SharedTables {
  std::array<float, kFrameLength> window{};
  fftwf_plan plan = nullptr;
  std::vector<float> mel;                  // 80 × 257
  std::array<std::size_t, kMelBands> first{};  // nonzero range of each band
  std::array<std::size_t, kMelBands> last{};
};

const SharedTables& shared_tables() {
  static const SharedTables* tables = [] {
    auto* built = new SharedTables();  // lives as long as the process
    for (std::size_t m = 0; m < kFrameLength; ++m) {
      built->window[m] = 0.54f - 0.46f * std::cos(kTwoPi * static_cast<float>(m) / 399.0f);
    }
    float* in = fftwf_alloc_real(kFftSize);
    fftwf_complex* out = fftwf_alloc_complex(kBins);
    built->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kFftSize), in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    built->mel = mel_filterbank();
    for (std::size_t b = 0; b < kMelBands; ++b) {
      const float* row = built->mel.data() + b * kBins;
      std::size_t first = 0;
      while (first < kBins && row[first] == 0.0f) ++first;
      std::size_t last = kBins;
      while (last > first && row[last - 1] == 0.0f) --last;
      built->first[b] = first;
      built->last[b] = last;
    }
    return built;
  }();
  return *tables;
}

// Per-thread FFT buffers, aligned as FFTW wants for the shared plan.
struct FftBuffers {
  float* in = fftwf_alloc_real(kFftSize);
  fftwf_complex* out = fftwf_alloc_complex(kBins);
  ~FftBuffers() {
    fftwf_free(in);
    fftwf_free(out);
  }
};

FftBuffers& thread_fft_buffers() {
  thread_local FftBuffers buffers;
  return buffers;
}

// Power spectrum of the 512 values already in `buffers.in`.
void power_spectrum_in_place(FftBuffers& buffers, float* power) {
  fftwf_execute_dft_r2c(shared_tables().plan, buffers.in, buffers.out);
  for (std::size_t k = 0; k < kBins; ++k) {
    power[k] = buffers.out[k][0] * buffers.out[k][0] + buffers.out[k][1] * buffers.out[k][1];
  }
}

float standard_normal(DitherSource& source) {
  const std::uint32_t a = source.next_u32();
  const std::uint32_t b = source.next_u32();
  const float u1 = static_cast<float>(a >> 8) * 0x1p-24f;
  const float u2 = static_cast<float>(b >> 8) * 0x1p-24f;
  return std::cos(kTwoPi * u2) * std::sqrt(-2.0f * std::log(std::max(u1, 1e-10f)));
}

}  // namespace

DitherSource& thread_dither_source() {
  thread_local ThreadDither source;
  return source;
}

std::vector<float> resample_to_16k(std::span<const std::int16_t> samples, std::uint32_t sample_rate) {
  const std::size_t n_in = samples.size();
  std::vector<float> out;
  if (sample_rate == 16000) {
    out.resize(n_in);
    for (std::size_t j = 0; j < n_in; ++j) out[j] = static_cast<float>(samples[j]) * 0x1p-15f;
    return out;
  }
  const float ratio = 16000.0f / static_cast<float>(sample_rate);
  const float length = static_cast<float>(n_in) * ratio;
  const std::size_t m = length > 0.0f ? static_cast<std::size_t>(length) : 0;
  out.resize(m);
  for (std::size_t q = 0; q < m; ++q) {
    const float position = static_cast<float>(q) / ratio;
    const auto i = static_cast<std::size_t>(position);
    const float fraction = position - static_cast<float>(i);
    const float x0 = static_cast<float>(samples[std::min(i, n_in - 1)]) * 0x1p-15f;
    if (i + 1 < n_in) {
      const float x1 = static_cast<float>(samples[i + 1]) * 0x1p-15f;
      out[q] = x0 * (1.0f - fraction) + x1 * fraction;
    } else {
      out[q] = x0;
    }
  }
  return out;
}

std::vector<float> frame_power_spectrum(std::span<const float> frame, std::size_t length) {
  FftBuffers& buffers = thread_fft_buffers();
  std::fill(buffers.in, buffers.in + kFftSize, 0.0f);
  std::copy_n(frame.begin(), std::min({length, kFftSize, frame.size()}), buffers.in);
  std::vector<float> power(kBins);
  power_spectrum_in_place(buffers, power.data());
  power.resize(length / 2 + 1);
  return power;
}

std::vector<float> mel_filter_weights(std::size_t n_fft, std::size_t n_mels, std::uint32_t sample_rate) {
  const std::size_t bins = n_fft / 2 + 1;
  const float mel_low = 31.748478f;
  const float f_max = std::min(static_cast<float>(sample_rate) / 2.0f, 8000.0f);
  const float mel_high = 2595.0f * std::log10(1.0f + f_max / 700.0f);
  std::vector<std::size_t> points(n_mels + 2);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float mel = (mel_high - mel_low) * static_cast<float>(i) / static_cast<float>(n_mels + 1) + mel_low;
    const float hz = (std::pow(10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
    const float bin = std::floor(hz * static_cast<float>(n_fft) / static_cast<float>(sample_rate));
    points[i] = bin > 0.0f ? static_cast<std::size_t>(bin) : 0;
    if (i > 0 && points[i - 1] >= points[i]) points[i] = points[i - 1] + 1;
  }
  std::vector<float> weights(n_mels * bins, 0.0f);
  for (std::size_t b = 0; b < n_mels; ++b) {
    const std::size_t left = points[b], centre = points[b + 1], right = points[b + 2];
    float* row = weights.data() + b * bins;
    for (std::size_t j = left; j < centre && j < bins; ++j) {
      row[j] = static_cast<float>(j - left) / static_cast<float>(centre - left);
    }
    for (std::size_t j = centre; j < right && j < bins; ++j) {
      row[j] = static_cast<float>(right - j) / static_cast<float>(right - centre);
    }
  }
  return weights;
}

const std::vector<float>& mel_filterbank() {
  static const std::vector<float> weights = mel_filter_weights(kFftSize, kMelBands, 16000);
  return weights;
}

Result<FeatureMatrix> sensevoice_features(std::span<const std::int16_t> samples, std::uint32_t sample_rate,
                                          DitherSource* dither) {
  std::vector<float> signal = resample_to_16k(samples, sample_rate);
  const std::size_t n = signal.size();
  if (n == 0) return fail("No audio samples to compute features from");

  for (float& value : signal) value *= 32768.0f;
  if (dither != nullptr) {
    for (float& value : signal) value += standard_normal(*dither);
  }
  for (std::size_t q = n - 1; q > 0; --q) signal[q] -= 0.97f * signal[q - 1];

  const SharedTables& tables = shared_tables();
  FftBuffers& buffers = thread_fft_buffers();
  const std::size_t frames = n <= kFrameLength ? 1 : (n - kFrameLength) / kFrameShift + 1;
  std::vector<float> log_mel(frames * kMelBands);
  std::array<float, kBins> power{};
  for (std::size_t t = 0; t < frames; ++t) {
    const std::size_t start = t * kFrameShift;
    const std::size_t covered = std::min(start + kFrameLength, n) - start;
    std::fill(buffers.in, buffers.in + kFftSize, 0.0f);
    for (std::size_t k = 0; k < covered; ++k) buffers.in[k] = signal[start + k] * tables.window[k];
    power_spectrum_in_place(buffers, power.data());
    float* out = log_mel.data() + t * kMelBands;
    for (std::size_t b = 0; b < kMelBands; ++b) {
      const float* row = tables.mel.data() + b * kBins;
      float energy = 0.0f;
      for (std::size_t k = tables.first[b]; k < tables.last[b]; ++k) energy += row[k] * power[k];
      out[b] = std::log(std::max(energy, 1e-20f));
    }
  }

  FeatureMatrix matrix;
  matrix.rows = static_cast<std::size_t>(std::ceil(static_cast<float>(frames) / static_cast<float>(kLfrShift)));
  matrix.values.resize(matrix.rows * kFeatureWidth);
  constexpr std::size_t kLeftPad = (kLfrStack - 1) / 2;
  for (std::size_t i = 0; i < matrix.rows; ++i) {
    for (std::size_t k = 0; k < kLfrStack; ++k) {
      // Index into the left-padded sequence; past its end the last frame repeats.
      const std::size_t padded = std::min(i * kLfrShift + k, frames + kLeftPad - 1);
      const std::size_t frame = padded < kLeftPad ? 0 : padded - kLeftPad;
      std::copy_n(log_mel.data() + frame * kMelBands, kMelBands,
                  matrix.values.data() + i * kFeatureWidth + k * kMelBands);
    }
  }
  return matrix;
}

}  // namespace orvane::asr::local
