#include "app/startup/audio_startup.h"

#include <cstdio>
#include <cstdlib>

#include "app/log_target.h"
#include "app/startup/recording_startup.h"
#include "app/state_audio_app.h"
#include "audio/devices/resolution.h"
#include "audio/watch/topology_watcher.h"
#include "core/runtime/thread_name.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::app {
namespace {

constexpr auto kPrewarmWait = std::chrono::milliseconds(300);

// The cache warm-up runs on "audio-device-prewarm"; start-up waits for it only briefly.
void prewarm_devices(const audio::CaptureContext& capture) {
  log::debug(kLogTarget, "[DeviceCache] Dispatching pre-warm (auto mic, non-macOS)");
  auto [done, finished] = core::runtime::oneshot<bool>();
  try {
    std::thread([host = capture.host, cache = capture.cache, done = std::move(done)]() mutable {
      core::runtime::set_current_thread_name("audio-device-prewarm");
      audio::prewarm_device_cache(*host, *cache, std::move(done));
    }).detach();
  } catch (const std::system_error&) {
    log::warn(kLogTarget, "[DeviceCache] Pre-warm thread exited unexpectedly, continuing startup");
    return;
  }
  auto signal = finished.recv_timeout(kPrewarmWait);
  if (signal) {
    log::debug(kLogTarget, "[DeviceCache] Pre-warm completed before keyboard monitor");
  } else if (signal.error() == core::runtime::RecvError::timed_out) {
    log::warn(kLogTarget, "[DeviceCache] Pre-warm timeout (>300ms), continuing startup");
  } else {
    log::warn(kLogTarget, "[DeviceCache] Pre-warm thread exited unexpectedly, continuing startup");
  }
}

}  // namespace

void start_audio(AppHandle& app, const SharedStates& states, std::shared_ptr<audio::AudioHost> host,
                 bool config_ready) {
  const std::shared_ptr<state::AppState>& state = states.app;
  auto audio_app = std::make_shared<StateAudioApp>(app.events, state, states.recording->recording_flag(),
                                                   app.runtime.blocking_pool(),
                                                   [&app] { request_stop_from_capture(app); });
  auto system = std::make_shared<AudioSystem>();
  system->services = std::make_shared<audio::AudioServices>(audio::AudioServices{
      audio::CaptureContext{host, std::make_shared<audio::DeviceCache>(), audio_app, &core::system_clock(), {}}});
  system->system_mute = std::make_shared<audio::SystemMute>(host);

  auto watcher = audio::spawn_topology_watcher(audio::TopologyWatcher(host, audio_app, system->services->audio_thread));
  if (!watcher) {
    std::fprintf(stderr, "%s\n", watcher.error().c_str());
    std::abort();
  }
  system->topology_watcher = std::move(*watcher);
  if (config_ready && audio::is_auto_device_selection(state::current_app_config(*state).audio_device)) {
    prewarm_devices(system->services->capture);
  }
  app.states.audio.manage(std::move(system));
}

}  // namespace orvane::app
