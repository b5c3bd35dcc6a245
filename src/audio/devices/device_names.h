#pragma once
// Names and classification of one input endpoint.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/host/audio_host.h"

namespace orvane::audio {

// An `AudioDeviceType` name with its score; higher is preferred.
struct DeviceTypeScore {
  std::string_view device_type;
  std::uint32_t score = 0;

  bool operator==(const DeviceTypeScore&) const = default;
};

// The layer's identifier, else its device name, else "". Internal only: never shown or stored.
std::string input_device_identifier(const InputEndpoint& endpoint);
// The friendly name, else the description, else "unknown": the `id` users pick and config stores.
std::string input_device_description_name(const InputEndpoint& endpoint);
// The adapter's name, else the description, else the friendly name; "Unknown Device" when undescribed.
std::string input_device_display_name(const InputEndpoint& endpoint);

DeviceTypeScore classify_input_device(const InputEndpoint& endpoint);
bool is_bluetooth_input_device(const InputEndpoint& endpoint);
// By the name of the bus that enumerated the endpoint, any case; nothing when unknown.
std::optional<DeviceTypeScore> classify_by_enumerator(std::string_view enumerator_name);

// SipHash-1-3 of the identifier; never 0, so 0 can mean "no fingerprint".
std::uint64_t device_id_fingerprint(const InputEndpoint& endpoint);

}  // namespace orvane::audio
