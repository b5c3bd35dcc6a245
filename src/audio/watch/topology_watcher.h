#pragma once
// The watcher "auto-topology-watcher": every 2 s it checks whether the
// capture thread is still bound to the right device for its selection mode
// and, when not, marks the binding stale and asks the thread to rebind. A
// vanished fixed microphone also reverts the setting to automatic choice.
#include <cstdint>
#include <memory>
#include <stop_token>
#include <thread>

#include "audio/capture/audio_thread.h"

namespace orvane::audio {

class TopologyWatcher {
 public:
  // `app` null: the application state is not available and cycles do nothing.
  TopologyWatcher(std::shared_ptr<AudioHost> host, std::shared_ptr<AudioApp> app,
                  std::shared_ptr<AudioThreadSlot> slot);

  // One cycle; the watcher thread calls it every 2 s.
  void check_once();

 private:
  void check_automatic(ThreadBinding& binding);
  void check_follow_system(ThreadBinding& binding);
  void check_fixed();
  void send_to_thread(const std::function<void(AudioThread&)>& send);

  std::shared_ptr<AudioHost> host_;
  std::shared_ptr<AudioApp> app_;
  std::shared_ptr<AudioThreadSlot> slot_;
  std::uint64_t last_fixed_hash_ = 0;
};

// Runs cycles every 2 s (the first after 2 s) until stop is requested.
void device_topology_watcher(std::stop_token stop, TopologyWatcher watcher);

// Starts the thread; the error "Failed to spawn auto-topology-watcher" ends start-up.
Result<std::jthread> spawn_topology_watcher(TopologyWatcher watcher);

}  // namespace orvane::audio
