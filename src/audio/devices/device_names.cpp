#include "audio/devices/device_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "audio/devices/siphash.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

constexpr DeviceTypeScore kUsb{"usb", 100}, kFireWire{"firewire", 90}, kThunderbolt{"thunderbolt", 90},
    kBuiltIn{"built_in", 50}, kPci{"pci", 50}, kLine{"line", 50}, kSpdif{"spdif", 50}, kUnknown{"unknown", 30},
    kBluetooth{"bluetooth", 10}, kHdmi{"hdmi", 5}, kDisplayPort{"display_port", 5}, kNetwork{"network", 5},
    kAggregate{"aggregate", 5}, kVirtual{"virtual", 5};

std::optional<DeviceTypeScore> type_of_interface(InterfaceKind kind) {
  switch (kind) {
    case InterfaceKind::BuiltIn: return kBuiltIn;
    case InterfaceKind::Usb: return kUsb;
    case InterfaceKind::Bluetooth: return kBluetooth;
    case InterfaceKind::Pci: return kPci;
    case InterfaceKind::FireWire: return kFireWire;
    case InterfaceKind::Thunderbolt: return kThunderbolt;
    case InterfaceKind::Hdmi: return kHdmi;
    case InterfaceKind::Line: return kLine;
    case InterfaceKind::Spdif: return kSpdif;
    case InterfaceKind::Network: return kNetwork;
    case InterfaceKind::Virtual: return kVirtual;
    case InterfaceKind::DisplayPort: return kDisplayPort;
    case InterfaceKind::Aggregate: return kAggregate;
    case InterfaceKind::Unknown: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<DeviceTypeScore> enumerator_fallback(const InputEndpoint& endpoint) {
  if (!endpoint.id || !endpoint.description || endpoint.description->enumerator_name.empty()) return std::nullopt;
  return classify_by_enumerator(endpoint.description->enumerator_name);
}

}  // namespace

std::string input_device_identifier(const InputEndpoint& endpoint) {
  if (endpoint.id) return *endpoint.id;
  return endpoint.layer_name.value_or("");
}

std::string input_device_description_name(const InputEndpoint& endpoint) {
  if (!endpoint.description) return "unknown";
  const auto& d = *endpoint.description;
  return d.friendly_name.empty() ? d.description : d.friendly_name;
}

std::string input_device_display_name(const InputEndpoint& endpoint) {
  if (!endpoint.description) return "Unknown Device";
  const auto& d = *endpoint.description;
  if (!d.interface_name.empty()) return d.interface_name;
  return d.description.empty() ? d.friendly_name : d.description;
}

std::optional<DeviceTypeScore> classify_by_enumerator(std::string_view enumerator_name) {
  static constexpr std::array<std::pair<std::string_view, DeviceTypeScore>, 6> kEnumerators = {{
      {"SW", kVirtual}, {"USB", kUsb}, {"HDAUDIO", kBuiltIn}, {"BTHENUM", kBluetooth}, {"MMDEVAPI", kVirtual},
      {"BTHHFENUM", kBluetooth},
  }};
  std::string upper(enumerator_name);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const auto& [name, type] : kEnumerators) {
    if (upper == name) {
      log::debug(kAudioDevicesLog, "[AudioDevice] Windows enumerator fallback: '{}' → {}", upper, type.device_type);
      return type;
    }
  }
  log::debug(kAudioDevicesLog, "[AudioDevice] Windows enumerator fallback: '{}' → no match", upper);
  return std::nullopt;
}

DeviceTypeScore classify_input_device(const InputEndpoint& endpoint) {
  if (!endpoint.description) return enumerator_fallback(endpoint).value_or(kUnknown);
  if (auto type = type_of_interface(endpoint.description->interface_kind)) return *type;
  if (auto type = enumerator_fallback(endpoint)) return *type;
  return endpoint.description->virtual_device ? kVirtual : kUnknown;
}

bool is_bluetooth_input_device(const InputEndpoint& endpoint) {
  return classify_input_device(endpoint).device_type == kBluetooth.device_type;
}

std::uint64_t device_id_fingerprint(const InputEndpoint& endpoint) {
  SipHasher13 hasher;
  hasher.write_str(input_device_identifier(endpoint));
  const std::uint64_t value = hasher.finish();
  return value == 0 ? 1 : value;
}

}  // namespace orvane::audio
