#pragma once
// Automatic choice of the input device: the best type score, preferring a
// newly connected device, then the system default, with fixed tie-breaks.
// The device cache keeps classifications and the last choice so that the
// answer holds while the set of devices stays the same.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/host/audio_host.h"
#include "core/runtime/oneshot.h"

namespace orvane::audio {

struct DeviceClassification {
  std::string name;          // full name
  std::string display_name;
  std::string device_type;
  std::uint32_t score = 0;

  bool operator==(const DeviceClassification&) const = default;
};

// The process keeps one; all access goes through `mutex`.
struct DeviceCache {
  std::mutex mutex;
  std::optional<std::string> best_id;
  std::set<std::string> known_ids;
  std::map<std::string, DeviceClassification> classifications;  // by identifier
};

struct AutoSelectedDevice {
  std::string name;
  std::string display_name;
  InputEndpoint device;
  std::uint64_t topology_hash = 0;
};

// The present endpoints as (identifier, full name), in enumeration order.
using PresentEndpoints = std::vector<std::pair<std::string, std::string>>;

// Call with `cache.mutex` held. Merges `fresh` into the cache and returns the
// chosen identifier, which becomes `best_id`.
std::optional<std::string> select_best_device(DeviceCache& cache,
                                              const std::map<std::string, DeviceClassification>& fresh,
                                              const PresentEndpoints& present,
                                              const std::optional<std::string>& default_name);

// SipHash-1-3 over the sorted identifiers, each followed by 0xFF.
std::uint64_t topology_hash_of(std::vector<std::string> identifiers);
// Of the endpoints present now (of none when listing fails).
std::uint64_t input_topology_hash(AudioHost& host);

std::optional<AutoSelectedDevice> auto_select_input_device(AudioHost& host, DeviceCache& cache);

// The start-up warm-up of the cache; signals `done` when finished.
void prewarm_device_cache(AudioHost& host, DeviceCache& cache, core::runtime::OneshotSender<bool> done);

}  // namespace orvane::audio
