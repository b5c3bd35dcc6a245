#pragma once
// The audio side of the running application: the capture services reached by
// the device commands, the device monitor's switch, the output mute and the
// topology watcher thread. Registered as a managed state during setup.
#include <memory>
#include <thread>

#include "app/app_handle.h"
#include "app/startup/shared_states.h"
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

// Registers the AudioSystem over the audio layer `host`, pre-warms the device
// cache (waiting at most 300 ms) when the user's settings were read and choose
// the device automatically, and starts the topology watcher. Call after
// AppState is registered. The capture thread's slot is the audio services' own.
void start_audio(AppHandle& app, const SharedStates& states, std::shared_ptr<audio::AudioHost> host,
                 bool config_ready);

}  // namespace orvane::app
