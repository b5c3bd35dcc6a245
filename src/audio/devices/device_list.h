#pragma once
// The microphone list of the front end's selector: two selection entries
// ("system", "follow_system") and then the input devices, default first.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "audio/devices/auto_select.h"
#include "core/result.h"

namespace orvane::audio {

struct AudioDeviceInfo {
  std::string id;    // full name; "system" / "follow_system" for the selection entries
  std::string name;  // display name
  std::string device_type;
  std::uint32_t score = 0;
  bool is_default = false;
  std::optional<std::string> resolved_device_name;  // selection entries only
  std::optional<std::string> resolved_device_type;

  bool operator==(const AudioDeviceInfo&) const = default;
};

// Keys in declared order; the resolved fields are left out when absent.
nlohmann::ordered_json to_json(const AudioDeviceInfo& info);
nlohmann::ordered_json to_json(const std::vector<AudioDeviceInfo>& list);

// Feeds the device cache as an automatic choice does. Errors: the layer's text.
Result<std::vector<AudioDeviceInfo>> enumerate_input_devices(AudioHost& host, DeviceCache& cache);

// Full names of all input endpoints in the layer's order; empty when listing fails.
std::vector<std::string> list_input_device_names(AudioHost& host);

}  // namespace orvane::audio
