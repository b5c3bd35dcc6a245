#pragma once
// What an `audio_device` value means and which device it stands for now:
// Automatic (absent or "system"), FollowSystem ("follow_system") or Fixed
// (any other text, the full name of one device). A vanished fixed device
// falls back to automatic selection and the setting is reverted to "system".
#include <cstdint>
#include <optional>
#include <string>

#include "audio/devices/auto_select.h"
#include "core/result.h"

namespace orvane::audio {

class AudioApp;

enum class DeviceSelectionMode { Automatic, FollowSystem, Fixed };
DeviceSelectionMode selection_mode(const std::optional<std::string>& selection);

bool same_device_selection(const std::optional<std::string>& a, const std::optional<std::string>& b);
bool is_auto_device_selection(const std::optional<std::string>& selection);
bool is_follow_system_selection(const std::optional<std::string>& selection);
// "system" for an absent value, else the value: how logs show a selection.
std::string selection_text(const std::optional<std::string>& selection);
// None, or Some("<name>").
std::string selection_debug(const std::optional<std::string>& selection);

// Whether a device of full name `device_name` stands for the wanted fixed name:
// equal, or the wanted name begins with it.
bool matches_fixed_name(const std::string& device_name, const std::string& wanted_name);

struct ResolvedInputDevice {
  InputEndpoint device;
  std::string name;          // full name ("raw" in logs)
  std::string display_name;
  std::uint64_t topology_hash = 0;        // Automatic only
  std::uint64_t default_fingerprint = 0;  // FollowSystem only
  InputConfig config;
  bool needs_resample = false;  // default rate is not 48 kHz
  bool is_fallback = false;     // a Fixed selection could not be honoured
};

// The audio layer and device cache that every device decision uses.
struct DeviceEnvironment {
  AudioHost& host;
  DeviceCache& cache;
  AudioApp* app = nullptr;  // null until the application handle is set
};

Result<ResolvedInputDevice> resolve_input_device(const DeviceEnvironment& env,
                                                 const std::optional<std::string>& selection);

}  // namespace orvane::audio
