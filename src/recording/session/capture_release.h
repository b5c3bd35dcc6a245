#pragma once
// Ending capture from a task. Every wait for the capture thread (a streaming
// stop's reply, the end of a thread whose last handle goes) runs on the
// blocking pool, so no runtime worker waits for the microphone.
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "audio/capture/audio_thread.h"
#include "recording/recording_state.h"

namespace orvane::audio {
class SystemMute;
}  // namespace orvane::audio

namespace orvane::recording {

// Drops a capture thread's handle where waiting is allowed; the last handle
// shuts the thread down and waits for it.
boost::asio::awaitable<void> release_audio_thread(std::shared_ptr<audio::AudioThread> thread);

// Ends a capture thread bound to a Bluetooth device so the headset can return
// to its high-quality profile; the next start creates a new thread. Other
// devices keep theirs.
boost::asio::awaitable<void> release_audio_thread_for_bluetooth(audio::AudioThreadSlot& capture);

// After a failed streaming recognition: stops streaming capture (a failure is
// only logged), releases a Bluetooth device, restores the output mute (`mute`
// may be null), releases the recording and aborts the session timers. `label`
// names the caller in the log lines.
boost::asio::awaitable<void> restore_audio_after_recording(RecordingState& state, audio::AudioThreadSlot& capture,
                                                           audio::SystemMute* mute, std::string label);

}  // namespace orvane::recording
