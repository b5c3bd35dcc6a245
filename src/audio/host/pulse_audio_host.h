#pragma once
// The audio layer on PulseAudio (also PipeWire's PulseAudio server) through
// libpulse's threaded main loop. Source names are the endpoint ids; monitor
// sources count as virtual. Stream callbacks run on the main loop's thread.
#include <memory>

#include "audio/host/audio_host.h"

namespace orvane::audio {

// Connects on first use (and again after the server went away), to the server
// the environment names (PULSE_SERVER, XDG_RUNTIME_DIR).
std::shared_ptr<AudioHost> make_pulse_audio_host();

}  // namespace orvane::audio
