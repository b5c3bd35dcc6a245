#pragma once
// The level check of a finished batch recording: warns about silence, low
// level and clipping, reports a dead microphone, and scales quiet recordings
// to a common peak so that recognition sees a consistent level.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::audio {

class AudioApp;

inline constexpr std::int32_t kTargetPeak = 26213;

// Returns the recording, scaled when its peak lies in 1..26212. Emits
// "microphone-low-volume" with `device_name` for a silent recording of at
// least 1 s when `app` is set.
std::vector<std::int16_t> check_and_normalize_recording(std::vector<std::int16_t> samples,
                                                        const std::string& device_name, AudioApp* app);

}  // namespace orvane::audio
