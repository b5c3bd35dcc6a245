#include "app/audio_system.h"

namespace orvane::app {

void AudioSystem::stop() {
  topology_watcher.request_stop();
  if (topology_watcher.joinable()) topology_watcher.join();
  if (services) (void)services->audio_thread->take();
}

}  // namespace orvane::app
