#pragma once
// The per-buffer arithmetic of capture: device samples in any accepted
// format and channel count become signed 16-bit mono samples at 48 kHz.
// Runs on the audio layer's callback thread; nothing here waits.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/host/audio_host.h"

namespace orvane::audio {

inline constexpr std::uint32_t kCaptureRate = 48000;  // Hz

// Which channel becomes the mono signal: one channel, or the mean of all.
struct ChannelMode {
  bool average = true;
  std::uint16_t channel = 0;  // when not averaging

  bool operator==(const ChannelMode&) const = default;
  static ChannelMode single(std::uint16_t channel) { return {false, channel}; }
  static ChannelMode mean() { return {true, 0}; }
};
// "SingleChannel(k)" or "Average".
std::string debug_name(const ChannelMode& mode);

// The cached mode of the bound stream: 0 undetected, 1 average, k + 2 channel
// k. The first multi-channel buffer after a reset decides it.
using ChannelModeCache = std::atomic<std::uint8_t>;

// A lone loud channel (the others below a tenth of its level over the first
// 25 ms) is taken alone; otherwise the channels are averaged.
ChannelMode detect_channel_mode(std::span<const float> samples, std::uint16_t channels, std::uint32_t sample_rate);

std::vector<float> downmix_to_mono_f32(std::span<const float> samples, std::uint16_t channels,
                                       std::uint32_t sample_rate, ChannelModeCache& cache);
std::vector<std::int16_t> downmix_to_mono_i16(std::span<const std::int16_t> samples, std::uint16_t channels,
                                              std::uint32_t sample_rate, ChannelModeCache& cache);

// One buffer on its own (no phase carried over); ratio = device rate / 48000.
std::vector<float> resample_linear(std::span<const float> samples, float ratio);

// truncate(clamp(x, -1, 1) × 32767): 1.0 gives 32767, -1.0 gives -32767.
std::int16_t f32_to_i16(float sample);

// The root mean square of the frame averages, 0 for an empty buffer.
float rms_level(std::span<const float> samples, std::uint16_t channels);

// What capture keeps of one buffer: down-mixed, resampled when the rate is
// not 48 kHz, as 16-bit samples. `levels` gets the float view's level when not null.
struct StreamFormat {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = kCaptureRate;
  bool needs_resampling = false;
};
std::vector<std::int16_t> to_capture_samples(const InputBuffer& buffer, const StreamFormat& format,
                                             ChannelModeCache& cache);
float buffer_level(const InputBuffer& buffer, std::uint16_t channels);

}  // namespace orvane::audio
