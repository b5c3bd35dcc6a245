/*
 * Polls the input devices and reports list changes to the front end. A start sets the running
 * switch, takes a new generation number and spawns a coroutine that compares each listing with the
 * last one it kept. A stop only clears the switch, which the coroutine reads before its next
 * listing, so a listing already under way can still send its event.
 */
#include "audio/watch/device_monitor.h"

#include <nlohmann/json.hpp>

#include "audio/audio_app.h"
#include "audio/devices/device_list.h"
#include "audio/log_targets.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
constexpr auto kMonitorPeriod = std::chrono::seconds(2);

boost::asio::awaitable<void> audio_device_monitor_task(std::shared_ptr<DeviceMonitor> monitor,
                                                       std::uint64_t generation, std::shared_ptr<AudioHost> host,
                                                       std::shared_ptr<DeviceCache> cache,
                                                       std::shared_ptr<AudioApp> app) {
  log::debug(kDeviceMonitorLog, "[Device Monitor] Audio device monitoring started");
  std::optional<std::vector<AudioDeviceInfo>> last;
  for (bool first = true;; first = false) {
    if (!first) co_await core::runtime::sleep(kMonitorPeriod);
    // After a stop and a new start within 2 s the switch is on again and would keep the old task
    // alive; that task holds generation 1, reads 2 and ends.
    if (!monitor->device_monitor_running || monitor->generation != generation) {
      log::debug(kDeviceMonitorLog, "[Device Monitor] Stopping device monitoring");
      log::debug(kDeviceMonitorLog, "[Device Monitor] Audio device monitoring stopped");
      co_return;
    }
    auto list_devices = [host, cache] { return enumerate_input_devices(*host, *cache); };
    auto listed = co_await core::runtime::spawn_blocking(std::move(list_devices));
    if (!listed) {
      log::error(kDeviceMonitorLog, "[Device Monitor] Failed to enumerate devices: {}", listed.error());
      // Leaves last as it was. The loop step still clears first, so the retry waits 2 s.
      continue;
    }
    // last is empty until a listing succeeds, so the first list is sent even when it holds no
    // devices.
    if (last && *last == *listed) continue;
    log::debug(kDeviceMonitorLog, "[Device Monitor] Device list changed, emitting event");
    if (app) {
      if (auto sent = app->emit("audio-devices-changed", to_json(*listed)); !sent) {
        log::error(kDeviceMonitorLog, "[Device Monitor] Failed to emit device change event: {}", sent.error());
      }
    }
    // Stored even when the event failed, so an unchanged list is not sent again. The move must
    // follow to_json, which reads the list.
    last = std::move(*listed);
  }
}

}  // namespace

void start_audio_device_monitor(core::runtime::Runtime& runtime, std::shared_ptr<DeviceMonitor> monitor,
                                std::shared_ptr<AudioHost> host, std::shared_ptr<DeviceCache> cache,
                                std::shared_ptr<AudioApp> app) {
  log::debug(kDeviceMonitorLog, "[Device Monitor] Starting device monitoring from frontend request");
  // Tests and sets in one step, so two overlapping starts cannot both spawn a task.
  if (monitor->device_monitor_running.exchange(true)) {
    log::debug(kDeviceMonitorLog, "[Device Monitor] Already running, skipping");
    return;
  }
  const std::uint64_t generation = ++monitor->generation;
  // The handle is dropped: the task runs on until it sees the switch cleared.
  auto task = runtime.spawn(
      audio_device_monitor_task(std::move(monitor), generation, std::move(host), std::move(cache), std::move(app)));
}

void stop_device_monitoring(DeviceMonitor& monitor) {
  log::debug(kDeviceMonitorLog, "[Device Monitor] Stopping device monitoring from frontend request");
  monitor.device_monitor_running = false;
}

}  // namespace orvane::audio
