/*
 * Stops or releases the capture thread held in the shared slot, with the blocking work moved to
 * the pool. After a failed streaming recognition the full sequence runs in order: stop streaming,
 * release a Bluetooth thread, lift the mute, then clear the recording flag and timers.
 */
#include "recording/session/capture_release.h"

#include <optional>

#include "audio/capture/audio_thread.h"
#include "audio/system_mute.h"
#include "core/runtime/blocking.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/recording_state.h"

namespace orvane::recording {

namespace {

using ThreadSlot = std::optional<std::shared_ptr<audio::AudioThread>>;

}  // namespace

boost::asio::awaitable<void> release_audio_thread(std::shared_ptr<audio::AudioThread> thread) {
  if (!thread) co_return;
  // Moved rather than copied: a handle left in this coroutine could be the last one, and the
  // thread's end would then be waited for here.
  auto drop = [thread = std::move(thread)]() mutable { thread.reset(); };
  co_await core::runtime::spawn_blocking(std::move(drop));
}

boost::asio::awaitable<void> release_audio_thread_for_bluetooth(audio::AudioThreadSlot& capture) {
  std::shared_ptr<audio::AudioThread> released =
      capture.with([](ThreadSlot& slot) -> std::shared_ptr<audio::AudioThread> {
        if (!slot || !*slot || !(*slot)->is_bluetooth()) return nullptr;
        log::info(kLogTarget, "[Audio] Bluetooth: releasing AudioThread for HFP→A2DP switch");
        // Moving the pointer out leaves the optional engaged with a null inside, so the slot is
        // reset as well, all under one lock.
        auto thread = std::move(*slot);
        slot.reset();
        return thread;
      });
  // Shut down outside the slot's lock, so other users of the slot do not wait for it.
  co_await release_audio_thread(std::move(released));
}

boost::asio::awaitable<void> restore_audio_after_recording(RecordingState& state, audio::AudioThreadSlot& capture,
                                                           audio::SystemMute* mute, std::string label) {
  audio::AudioThreadSlot* capture_ptr = &capture;
  auto stop_streaming = [capture_ptr, label] {
    capture_ptr->with([&](ThreadSlot& slot) {
      if (!slot || !*slot) return;
      if (auto stopped = (*slot)->stop_streaming(); !stopped)
        log::warn(kLogTarget, "[{}] Failed to stop streaming: {}", label, stopped.error());
    });
  };
  co_await core::runtime::spawn_blocking(std::move(stop_streaming));
  co_await release_audio_thread_for_bluetooth(capture);
  if (mute) mute->restore_system_mute();
  // While this flag is set a new recording is refused, so it is cleared only after the old capture
  // and the mute have been dealt with.
  state.release_recording();
  state.abort_session_timers();
  log::info(kLogTarget, "[{}] Streaming resources cleaned up", label);
}

}  // namespace orvane::recording
