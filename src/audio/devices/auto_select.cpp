#include "audio/devices/auto_select.h"

#include <algorithm>

#include "audio/devices/device_names.h"
#include "audio/devices/siphash.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

struct Candidate {
  const std::string* id;
  const DeviceClassification* record;
  bool is_new;
  bool is_default;
};

// Higher score, then new, then default, then the smaller display name, then the smaller identifier.
bool beats(const Candidate& challenger, const Candidate& best) {
  if (challenger.record->score != best.record->score) return challenger.record->score > best.record->score;
  if (challenger.is_new != best.is_new) return challenger.is_new;
  if (challenger.is_default != best.is_default) return challenger.is_default;
  if (challenger.record->display_name != best.record->display_name) {
    return challenger.record->display_name < best.record->display_name;
  }
  return *challenger.id < *best.id;
}

struct PresentEndpoint {
  std::string id;
  InputEndpoint device;
  std::string name;
};

}  // namespace

std::optional<std::string> select_best_device(DeviceCache& cache,
                                              const std::map<std::string, DeviceClassification>& fresh,
                                              const PresentEndpoints& present,
                                              const std::optional<std::string>& default_name) {
  std::set<std::string> current;
  for (const auto& [id, name] : present) current.insert(id);
  std::set<std::string> added;
  if (current != cache.known_ids) {
    std::set_difference(current.begin(), current.end(), cache.known_ids.begin(), cache.known_ids.end(),
                        std::inserter(added, added.end()));
    for (const auto& id : cache.known_ids) {
      if (!current.contains(id)) cache.classifications.erase(id);
    }
  }
  for (const auto& [id, record] : fresh) cache.classifications[id] = record;

  const bool unchanged = added.empty() && current == cache.known_ids && !current.empty();
  if (!(unchanged && cache.best_id && current.contains(*cache.best_id))) {
    std::optional<Candidate> best;
    for (const auto& [id, name] : present) {
      auto record = cache.classifications.find(id);
      if (record == cache.classifications.end()) continue;
      Candidate candidate{&id, &record->second, added.contains(id), default_name && *default_name == name};
      if (!best || beats(candidate, *best)) best = candidate;
    }
    cache.best_id = best ? std::optional<std::string>(*best->id) : std::nullopt;
  }
  cache.known_ids = std::move(current);
  return cache.best_id;
}

std::uint64_t topology_hash_of(std::vector<std::string> identifiers) {
  std::sort(identifiers.begin(), identifiers.end());
  SipHasher13 hasher;
  for (const auto& id : identifiers) hasher.write_str(id);
  return hasher.finish();
}

std::uint64_t input_topology_hash(AudioHost& host) {
  std::vector<std::string> identifiers;
  if (auto endpoints = host.input_endpoints()) {
    for (const auto& endpoint : *endpoints) identifiers.push_back(input_device_identifier(endpoint));
  }
  return topology_hash_of(std::move(identifiers));
}

std::optional<AutoSelectedDevice> auto_select_input_device(AudioHost& host, DeviceCache& cache) {
  auto endpoints = host.input_endpoints();
  if (!endpoints) return std::nullopt;
  std::vector<PresentEndpoint> present;
  for (auto& endpoint : *endpoints) {
    std::string id = input_device_identifier(endpoint);
    std::string name = input_device_description_name(endpoint);
    present.push_back({std::move(id), std::move(endpoint), std::move(name)});
  }
  if (present.empty()) {
    log::info(kAudioDevicesLog, "[AutoSelect] No input devices found");
    return std::nullopt;
  }
  std::vector<std::string> identifiers;
  for (const auto& endpoint : present) identifiers.push_back(endpoint.id);
  const std::uint64_t topology_hash = topology_hash_of(identifiers);

  std::map<std::string, DeviceClassification> known;
  {
    std::lock_guard lock(cache.mutex);
    for (const auto& endpoint : present) {
      if (auto record = cache.classifications.find(endpoint.id); record != cache.classifications.end()) {
        known.emplace(endpoint.id, record->second);
      }
    }
  }
  std::map<std::string, DeviceClassification> added;
  for (const auto& endpoint : present) {
    if (known.contains(endpoint.id) || added.contains(endpoint.id)) continue;
    const auto type = classify_input_device(endpoint.device);
    DeviceClassification record{endpoint.name, input_device_display_name(endpoint.device),
                                std::string(type.device_type), type.score};
    log::debug(kAudioDevicesLog, "[AutoSelect] New device classified: {} ({}) score={}", record.display_name,
               record.device_type, record.score);
    added.emplace(endpoint.id, std::move(record));
  }
  std::optional<std::string> default_name;
  if (auto device = host.default_input()) default_name = input_device_description_name(*device);

  std::optional<std::pair<std::string, std::string>> chosen_names;
  {
    std::lock_guard lock(cache.mutex);
    std::map<std::string, DeviceClassification> fresh;
    PresentEndpoints pairs;
    for (const auto& endpoint : present) {
      pairs.emplace_back(endpoint.id, endpoint.name);
      if (auto record = cache.classifications.find(endpoint.id); record != cache.classifications.end()) {
        fresh[endpoint.id] = record->second;
      } else if (auto made = added.find(endpoint.id); made != added.end()) {
        fresh[endpoint.id] = made->second;
      } else if (auto old = known.find(endpoint.id); old != known.end()) {
        fresh[endpoint.id] = old->second;
      } else {
        log::warn(kAudioDevicesLog, "[AutoSelect] Device '{}' missing from all sources, skipping", endpoint.id);
      }
    }
    auto best = select_best_device(cache, fresh, pairs, default_name);
    if (best) {
      if (auto record = cache.classifications.find(*best); record != cache.classifications.end()) {
        chosen_names.emplace(record->second.name, record->second.display_name);
      }
    }
  }
  if (chosen_names) {
    for (const auto& endpoint : present) {
      if (endpoint.name == chosen_names->first) {
        return AutoSelectedDevice{chosen_names->first, chosen_names->second, endpoint.device, topology_hash};
      }
    }
  }
  log::info(kAudioDevicesLog, "[AutoSelect] Best device not found in current devices, falling back to system default");
  if (auto device = host.default_input()) {
    return AutoSelectedDevice{input_device_description_name(*device), input_device_display_name(*device),
                              std::move(*device), topology_hash};
  }
  return std::nullopt;
}

void prewarm_device_cache(AudioHost& host, DeviceCache& cache, core::runtime::OneshotSender<bool> done) {
  if (auto selected = auto_select_input_device(host, cache)) {
    log::info(kAudioDevicesLog, "[DeviceCache] Pre-warmed: selected '{}'", selected->display_name);
  } else {
    log::info(kAudioDevicesLog, "[DeviceCache] Pre-warm: no input devices found");
  }
  (void)std::move(done).send(true);
}

}  // namespace orvane::audio
