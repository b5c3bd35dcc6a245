#include "audio/capture/sample_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

std::vector<float> i16_to_f32(std::span<const std::int16_t> samples) {
  std::vector<float> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(), [](std::int16_t s) { return s / 32768.0f; });
  return out;
}

std::vector<float> u16_to_f32(std::span<const std::uint16_t> samples) {
  std::vector<float> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(), [](std::uint16_t s) { return s / 32767.5f - 1.0f; });
  return out;
}

std::uint8_t encode(const ChannelMode& mode) {
  return mode.average ? 1 : static_cast<std::uint8_t>(std::min<int>(mode.channel + 2, 255));
}

ChannelMode decode(std::uint8_t code) {
  return code == 1 ? ChannelMode::mean() : ChannelMode::single(static_cast<std::uint16_t>(code - 2));
}

// The cached mode, detecting it from this buffer when there is none.
template <class ViewAsFloats>
ChannelMode cached_mode(ChannelModeCache& cache, std::uint16_t channels, std::uint32_t sample_rate,
                        ViewAsFloats&& view) {
  const std::uint8_t code = cache.load(std::memory_order_relaxed);
  if (code != 0) return decode(code);
  const ChannelMode mode = detect_channel_mode(view(), channels, sample_rate);
  cache.store(encode(mode), std::memory_order_relaxed);
  log::debug(kAudioThreadLog, "[Audio] Channel mode detected and cached: {}", debug_name(mode));
  return mode;
}

// One output per frame; a short last frame still gives one (its sum / n).
template <class Sample, class Accumulator, class Out>
std::vector<Out> downmix(std::span<const Sample> samples, std::uint16_t channels, const ChannelMode& mode) {
  std::vector<Out> out;
  if (!mode.average) {
    out.reserve(samples.size() / channels + 1);
    for (std::size_t at = mode.channel; at < samples.size(); at += channels) out.push_back(static_cast<Out>(samples[at]));
    return out;
  }
  out.reserve((samples.size() + channels - 1) / channels);
  for (std::size_t frame = 0; frame < samples.size(); frame += channels) {
    Accumulator sum = 0;
    const std::size_t end = std::min(samples.size(), frame + channels);
    for (std::size_t at = frame; at < end; ++at) sum += samples[at];
    out.push_back(static_cast<Out>(sum / static_cast<Accumulator>(channels)));
  }
  return out;
}

}  // namespace

std::string debug_name(const ChannelMode& mode) {
  return mode.average ? std::string("Average") : fmt::format("SingleChannel({})", mode.channel);
}

ChannelMode detect_channel_mode(std::span<const float> samples, std::uint16_t channels, std::uint32_t sample_rate) {
  if (channels < 2) return ChannelMode::single(0);
  const auto frames = static_cast<std::size_t>(static_cast<float>(sample_rate) * 0.025f);
  const std::size_t window = std::min(samples.size(), static_cast<std::size_t>(channels) * frames);
  if (window < static_cast<std::size_t>(10) * channels) return ChannelMode::mean();
  std::vector<float> rms(channels, 0.0f);
  for (std::uint16_t c = 0; c < channels; ++c) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t at = c; at < window; at += channels, ++count) sum += double(samples[at]) * samples[at];
    rms[c] = count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
  }
  std::uint16_t loudest = 0;
  for (std::uint16_t c = 1; c < channels; ++c) {
    if (rms[c] >= rms[loudest]) loudest = c;  // ties go to the higher channel
  }
  const float threshold = 0.1f * rms[loudest];
  const auto active = std::count_if(rms.begin(), rms.end(), [&](float level) { return level > threshold; });
  return active == 1 ? ChannelMode::single(loudest) : ChannelMode::mean();
}

std::vector<float> downmix_to_mono_f32(std::span<const float> samples, std::uint16_t channels,
                                       std::uint32_t sample_rate, ChannelModeCache& cache) {
  if (channels <= 1) return {samples.begin(), samples.end()};
  const ChannelMode mode = cached_mode(cache, channels, sample_rate, [&] { return samples; });
  return downmix<float, float, float>(samples, channels, mode);
}

std::vector<std::int16_t> downmix_to_mono_i16(std::span<const std::int16_t> samples, std::uint16_t channels,
                                              std::uint32_t sample_rate, ChannelModeCache& cache) {
  if (channels <= 1) return {samples.begin(), samples.end()};
  std::vector<float> floats;
  const ChannelMode mode = cached_mode(cache, channels, sample_rate, [&] {
    floats = i16_to_f32(samples);
    return std::span<const float>(floats);
  });
  return downmix<std::int16_t, std::int32_t, std::int16_t>(samples, channels, mode);
}

std::vector<float> resample_linear(std::span<const float> samples, float ratio) {
  if (ratio == 1.0f) return {samples.begin(), samples.end()};
  const auto out_count = static_cast<std::size_t>(static_cast<float>(samples.size()) / ratio);
  std::vector<float> out;
  out.reserve(out_count);
  for (std::size_t j = 0; j < out_count; ++j) {
    const float position = static_cast<float>(j) * ratio;
    const auto i = static_cast<std::size_t>(position);
    if (i + 1 < samples.size()) {
      const float fraction = position - static_cast<float>(i);
      out.push_back(samples[i] * (1.0f - fraction) + samples[i + 1] * fraction);
    } else if (i < samples.size()) {
      out.push_back(samples[i]);
    }
  }
  return out;
}

std::int16_t f32_to_i16(float sample) {
  return static_cast<std::int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
}

float rms_level(std::span<const float> samples, std::uint16_t channels) {
  if (samples.empty()) return 0.0f;
  double sum = 0;
  std::size_t count = 0;
  if (channels <= 1) {
    for (float s : samples) sum += double(s) * s;
    count = samples.size();
  } else {
    for (std::size_t frame = 0; frame < samples.size(); frame += channels, ++count) {
      float frame_sum = 0;
      for (std::size_t at = frame; at < std::min(samples.size(), frame + channels); ++at) frame_sum += samples[at];
      const float mean = frame_sum / static_cast<float>(channels);
      sum += double(mean) * mean;
    }
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

float buffer_level(const InputBuffer& buffer, std::uint16_t channels) {
  switch (buffer.format) {
    case SampleFormat::F32:
      return rms_level({static_cast<const float*>(buffer.data), buffer.sample_count}, channels);
    case SampleFormat::I16:
      return rms_level(i16_to_f32({static_cast<const std::int16_t*>(buffer.data), buffer.sample_count}), channels);
    case SampleFormat::U16:
      return rms_level(u16_to_f32({static_cast<const std::uint16_t*>(buffer.data), buffer.sample_count}), channels);
    default:
      return 0.0f;
  }
}

std::vector<std::int16_t> to_capture_samples(const InputBuffer& buffer, const StreamFormat& format,
                                             ChannelModeCache& cache) {
  const float ratio = static_cast<float>(format.sample_rate) / static_cast<float>(kCaptureRate);
  auto floats_to_i16 = [](std::span<const float> mono) {
    std::vector<std::int16_t> out(mono.size());
    std::transform(mono.begin(), mono.end(), out.begin(), f32_to_i16);
    return out;
  };
  if (buffer.format == SampleFormat::I16) {
    auto mono = downmix_to_mono_i16({static_cast<const std::int16_t*>(buffer.data), buffer.sample_count},
                                    format.channels, format.sample_rate, cache);
    if (!format.needs_resampling) return mono;
    return floats_to_i16(resample_linear(i16_to_f32(mono), ratio));
  }
  std::vector<float> converted;
  std::span<const float> floats;
  if (buffer.format == SampleFormat::U16) {
    converted = u16_to_f32({static_cast<const std::uint16_t*>(buffer.data), buffer.sample_count});
    floats = converted;
  } else {
    floats = {static_cast<const float*>(buffer.data), buffer.sample_count};
  }
  auto mono = downmix_to_mono_f32(floats, format.channels, format.sample_rate, cache);
  if (format.needs_resampling) mono = resample_linear(mono, ratio);
  return floats_to_i16(mono);
}

}  // namespace orvane::audio
