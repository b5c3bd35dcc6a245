#pragma once
// The audio side of the running application: the capture services reached by
// the device commands, the device monitor's switch, the output mute and the
// topology watcher thread. Registered as a managed state during setup
// (app/startup/audio_startup.h).
#include <memory>
#include <thread>

#include "audio/commands/device_commands.h"
#include "audio/system_mute.h"
#include "audio/watch/device_monitor.h"

namespace orvane::app {

struct AudioSystem {
  std::shared_ptr<audio::AudioServices> services;
  std::shared_ptr<audio::DeviceMonitor> device_monitor = std::make_shared<audio::DeviceMonitor>();
  std::shared_ptr<audio::SystemMute> system_mute;
  std::jthread topology_watcher;  // "auto-topology-watcher", until stop()

  // At shutdown, before the runtime goes: ends the topology watcher and lets
  // go of the capture thread, which ends with its last holder.
  void stop();
};

}  // namespace orvane::app
