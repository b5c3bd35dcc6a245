/*
 * Resamples by placing each output sample at its position in the input and blending the two input
 * samples around it.
 */
#include "audio/pcm/resample.h"

#include <algorithm>
#include <cmath>

namespace orvane::audio {

std::vector<std::int16_t> resample_linear_i16(std::span<const std::int16_t> samples, std::uint32_t source_rate,
                                              std::uint32_t target_rate) {
  if (source_rate == target_rate || source_rate == 0 || target_rate == 0) {
    return {samples.begin(), samples.end()};
  }
  const double ratio = static_cast<double>(source_rate) / static_cast<double>(target_rate);
  const auto capacity = static_cast<std::size_t>(std::ceil(static_cast<double>(samples.size()) / ratio));
  std::vector<std::int16_t> out;
  out.reserve(capacity);
  for (std::size_t j = 0; j < capacity; ++j) {
    // From 16 to 48 kHz the ratio is 1/3, so output 4 lies at 1.33 and takes two thirds of sample
    // 1 and one third of sample 2.
    const double position = ratio * static_cast<double>(j);
    const auto i = static_cast<std::size_t>(std::floor(position));
    const double fraction = position - static_cast<double>(i);
    if (i + 1 < samples.size()) {
      const double value = samples[i] * (1.0 - fraction) + samples[i + 1] * fraction;
      out.push_back(static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0, 32767.0)));
    } else if (i < samples.size()) {
      // The last input sample has no right neighbour and is used unblended.
      out.push_back(samples[i]);
    }
  }
  return out;
}

}  // namespace orvane::audio
