#include "audio/capture/level_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_app.h"
#include "audio/capture/sample_conversion.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

std::int32_t peak_of(const std::vector<std::int16_t>& samples) {
  std::int32_t peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
  return peak;
}

void warn_about_level(std::int32_t peak, float duration, const std::string& device_name, AudioApp* app) {
  if (peak < 10) {
    log::warn(kAudioThreadLog, "⚠️ [Audio] No audio detected - check microphone (peak: {}, duration: {:.1f}s)", peak, duration);
    if (duration >= 1.0f && app) {
      if (auto sent = app->emit("microphone-low-volume", device_name)) {
        log::info(kAudioThreadLog, "[Audio] Sent microphone-low-volume event (duration: {:.1f}s)", duration);
      } else {
        log::error(kAudioThreadLog, "[Audio] Failed to send microphone-low-volume: {}", sent.error());
      }
    }
  } else if (peak < 2000) {
    log::info(kAudioThreadLog, "[Audio] Low input volume detected (peak: {}), will apply gain", peak);
  } else if (peak >= 30001) {
    log::warn(kAudioThreadLog, "⚠️ [Audio] Near-clipping detected - reduce volume");
  }
}

}  // namespace

std::vector<std::int16_t> check_and_normalize_recording(std::vector<std::int16_t> samples,
                                                        const std::string& device_name, AudioApp* app) {
  const float duration = static_cast<float>(samples.size()) / static_cast<float>(kCaptureRate);
  log::info(kAudioThreadLog, "[Audio] Stopped: {} samples ({:.1f}s)", samples.size(), duration);
  if (samples.empty()) return samples;
  const std::int32_t peak = peak_of(samples);
  warn_about_level(peak, duration, device_name, app);
  if (peak >= kTargetPeak) {
    log::info(kAudioThreadLog, "[Audio] No gain needed | Peak: {} | Duration: {:.1f}s", peak, duration);
  } else if (peak >= 1) {
    const float gain = static_cast<float>(kTargetPeak) / static_cast<float>(peak);
    const float gain_db = 20.0f * std::log10(gain);
    for (auto& s : samples) {
      const float scaled = std::round(static_cast<float>(s) * gain);  // halves away from zero
      s = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
    log::info(kAudioThreadLog, "[Audio] Gain applied: {:.2f}x ({:+.1f}dB) | Peak: {} → {} | Duration: {:.1f}s", gain, gain_db,
              peak, kTargetPeak, duration);
  }
  return samples;
}

}  // namespace orvane::audio
