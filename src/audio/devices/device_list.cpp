#include "audio/devices/device_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

#include "audio/devices/device_names.h"

namespace orvane::audio {

nlohmann::ordered_json to_json(const AudioDeviceInfo& info) {
  nlohmann::ordered_json out{{"id", info.id},
                             {"name", info.name},
                             {"device_type", info.device_type},
                             {"score", info.score},
                             {"is_default", info.is_default}};
  if (info.resolved_device_name) out["resolved_device_name"] = *info.resolved_device_name;
  if (info.resolved_device_type) out["resolved_device_type"] = *info.resolved_device_type;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<AudioDeviceInfo>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& info : list) out.push_back(to_json(info));
  return out;
}

Result<std::vector<AudioDeviceInfo>> enumerate_input_devices(AudioHost& host, DeviceCache& cache) {
  std::optional<std::string> default_name;
  if (auto device = host.default_input()) default_name = input_device_description_name(*device);
  auto endpoints = host.input_endpoints();
  if (!endpoints) return std::unexpected(endpoints.error());

  std::vector<AudioDeviceInfo> devices;
  std::optional<std::pair<std::string, std::string>> default_pair;  // display name, type
  PresentEndpoints present;
  std::map<std::string, DeviceClassification> classifications;
  for (const auto& endpoint : *endpoints) {
    const std::string id = input_device_identifier(endpoint);
    const std::string name = input_device_description_name(endpoint);
    const std::string display = input_device_display_name(endpoint);
    const DeviceTypeScore type = classify_input_device(endpoint);
    const bool is_default = default_name && *default_name == name;
    if (is_default) default_pair.emplace(display, type.device_type);
    present.emplace_back(id, name);
    classifications[id] = DeviceClassification{name, display, std::string(type.device_type), type.score};
    devices.push_back(AudioDeviceInfo{name, display, std::string(type.device_type), type.score, is_default, {}, {}});
  }
  std::stable_sort(devices.begin(), devices.end(), [](const AudioDeviceInfo& a, const AudioDeviceInfo& b) {
    return std::forward_as_tuple(!a.is_default, a.name, a.id) < std::forward_as_tuple(!b.is_default, b.name, b.id);
  });

  AudioDeviceInfo automatic{"system", "system", "system", 0, false, {}, {}};
  {
    std::lock_guard lock(cache.mutex);
    if (auto best = select_best_device(cache, classifications, present, default_name)) {
      if (auto record = cache.classifications.find(*best); record != cache.classifications.end()) {
        automatic.resolved_device_name = record->second.display_name;
        automatic.resolved_device_type = record->second.device_type;
      }
    }
  }
  const bool all_virtual = std::all_of(devices.begin(), devices.end(),
                                       [](const AudioDeviceInfo& info) { return info.device_type == "virtual"; });
  if (!all_virtual) std::erase_if(devices, [](const AudioDeviceInfo& info) { return info.device_type == "virtual"; });

  AudioDeviceInfo follow{"follow_system", "follow_system", "system", 0, false, {}, {}};
  if (default_pair) {
    follow.resolved_device_name = default_pair->first;
    follow.resolved_device_type = default_pair->second;
  }
  std::vector<AudioDeviceInfo> list{std::move(automatic), std::move(follow)};
  list.insert(list.end(), std::make_move_iterator(devices.begin()), std::make_move_iterator(devices.end()));
  return list;
}

std::vector<std::string> list_input_device_names(AudioHost& host) {
  std::vector<std::string> names;
  if (auto endpoints = host.input_endpoints()) {
    for (const auto& endpoint : *endpoints) names.push_back(input_device_description_name(endpoint));
  }
  return names;
}

}  // namespace orvane::audio
