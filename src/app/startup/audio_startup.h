#pragma once
// Starting the audio side of the running application (app/audio_system.h).
#include <memory>

#include "app/app_handle.h"
#include "app/audio_system.h"
#include "app/shared_states.h"

namespace orvane::app {

// Registers the AudioSystem over the audio layer `host`, pre-warms the device
// cache (waiting at most 300 ms) when the user's settings were read and choose
// the device automatically, and starts the topology watcher. Call after
// AppState is registered. The capture thread's slot is the audio services' own.
void start_audio(AppHandle& app, const SharedStates& states, std::shared_ptr<audio::AudioHost> host,
                 bool config_ready);

}  // namespace orvane::app
