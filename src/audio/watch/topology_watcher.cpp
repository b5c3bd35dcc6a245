/*
 * Compares the devices present now with what the capture thread was bound to, and asks that thread
 * to rebind when they differ. Each cycle reads the thread's binding and picks one check by
 * selection mode; the automatic and follow-system checks compare fingerprints, while the fixed
 * check looks for the configured name and may revert the setting. The loop runs on its own thread
 * and owns its watcher, so last_fixed_hash_ needs no lock.
 */
#include "audio/watch/topology_watcher.h"

#include <nlohmann/json.hpp>

#include <condition_variable>

#include "audio/audio_app.h"
#include "audio/devices/device_list.h"
#include "audio/devices/device_names.h"
#include "audio/devices/resolution.h"
#include "audio/log_targets.h"
#include "core/runtime/thread_name.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
constexpr auto kTopologyPeriod = std::chrono::seconds(2);
}  // namespace

TopologyWatcher::TopologyWatcher(std::shared_ptr<AudioHost> host, std::shared_ptr<AudioApp> app,
                                 std::shared_ptr<AudioThreadSlot> slot)
    : host_(std::move(host)), app_(std::move(app)), slot_(std::move(slot)) {}

void TopologyWatcher::send_to_thread(const std::function<void(AudioThread&)>& send) {
  // The slot is read again for each send; when it is empty by then, the request is dropped.
  if (auto thread = slot_->get()) send(**thread);
}

void TopologyWatcher::check_once() {
  if (!app_) return;
  auto thread = slot_->get();
  if (!thread) return;
  auto binding = (*thread)->binding();
  // While the flag stands, the whole cycle is skipped, so one change does not lead to a new
  // request every 2 s.
  if (binding->needs_rebind) return;
  switch (selection_mode(binding->selection())) {
    case DeviceSelectionMode::Automatic: return check_automatic(*binding);
    case DeviceSelectionMode::FollowSystem: return check_follow_system(*binding);
    case DeviceSelectionMode::Fixed: return check_fixed();
  }
}

void TopologyWatcher::check_automatic(ThreadBinding& binding) {
  const std::uint64_t bound = binding.bound_topology_hash;
  // A bound hash of 0 means there is nothing to compare with, so no change is reported.
  if (bound == 0) return;
  const std::uint64_t now = input_topology_hash(*host_);
  if (now == bound) return;
  log::info(kAudioDevicesLog, "[TopologyWatcher] Device topology changed (hash {:016x} → {:016x})", bound, now);
  // Set before the request, whose result is ignored, so the binding is already marked stale when
  // the thread is asked to rebind.
  binding.needs_rebind = true;
  send_to_thread([](AudioThread& thread) { (void)thread.force_rebind_if_idle("auto_topology_changed"); });
}

void TopologyWatcher::check_follow_system(ThreadBinding& binding) {
  const std::uint64_t bound = binding.bound_default_fingerprint;
  if (bound == 0) return;
  auto device = host_->default_input();
  if (!device) {
    log::debug(kAudioDevicesLog, "[TopologyWatcher] System default input temporarily unavailable");
    return;
  }
  const std::uint64_t now = device_id_fingerprint(*device);
  if (now == bound) return;
  log::info(kAudioDevicesLog, "[TopologyWatcher] System default input changed (hash {:016x} → {:016x})", bound, now);
  binding.needs_rebind = true;
  send_to_thread([](AudioThread& thread) { (void)thread.force_rebind_if_idle("system_default_input_changed"); });
}

void TopologyWatcher::check_fixed() {
  const std::uint64_t hash = input_topology_hash(*host_);
  // The field starts at 0, so the first fixed cycle with a non-zero hash goes on to the name check
  // without a device change.
  if (hash == last_fixed_hash_) return;
  last_fixed_hash_ = hash;
  const auto configured = app_->audio_device();
  // The mode in the binding can lag behind the setting, so the setting is tested too. The uses of
  // *configured below rely on this test.
  if (selection_mode(configured) != DeviceSelectionMode::Fixed) return;
  const auto names = list_input_device_names(*host_);
  if (app_->is_recording()) return;
  for (const auto& name : names) {
    if (matches_fixed_name(name, *configured)) return;
  }
  if (auto reverted = app_->revert_fixed_device_to_auto("audio.topology_auto_revert", *configured); !reverted) {
    // The setting was changed by someone else in the meantime, an expected outcome that gets no
    // warning. Either error returns before the capture thread is touched.
    if (reverted.error() != "audio_device_changed") {
      log::warn(kAudioDevicesLog, "[TopologyWatcher] Failed to persist auto-revert: {}", reverted.error());
    }
    return;
  }
  // Runs only once the setting is reverted. The thread drops the named device first, then the
  // binding is marked stale, and the rebind request comes last so that it finds both in place.
  send_to_thread([](AudioThread& thread) {
    (void)thread.switch_device(std::nullopt);
    thread.binding()->needs_rebind = true;
    (void)thread.force_rebind_if_idle("fixed_device_disconnected");
  });
  (void)app_->emit("audio-device-auto-reverted", *configured);
}

void device_topology_watcher(std::stop_token stop, TopologyWatcher watcher) {
  std::mutex mutex;
  std::condition_variable_any wake;
  while (true) {
    {
      std::unique_lock lock(mutex);
      // The predicate is always false, so the wait ends by timeout or by a stop request, which
      // wakes it at once. The mutex guards no data; the wait merely needs a lock, and it is
      // released before the cycle runs.
      if (wake.wait_for(lock, stop, kTopologyPeriod, [] { return false; }) || stop.stop_requested()) return;
    }
    watcher.check_once();
  }
}

Result<std::jthread> spawn_topology_watcher(TopologyWatcher watcher) {
  try {
    // The lambda is mutable so that the captured watcher can be moved on. Destroying the returned
    // jthread requests stop and joins, which can take as long as the cycle in progress.
    return std::jthread([watcher = std::move(watcher)](std::stop_token stop) mutable {
      core::runtime::set_current_thread_name("auto-topology-watcher");
      device_topology_watcher(stop, std::move(watcher));
    });
  } catch (const std::system_error&) {
    return fail("Failed to spawn auto-topology-watcher");
  }
}

}  // namespace orvane::audio
