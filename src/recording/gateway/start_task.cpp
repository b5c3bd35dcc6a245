/*
 * Runs the session start as a coroutine and, if it fails, takes the app back to idle step by step.
 * Callers can await gateway_start_recording for the result; the launched form runs detached and
 * drops that result once the cleanup is done. The cleanup works on the shared recording state and
 * the audio thread slot.
 */
#include "recording/gateway/start_task.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>

#include "core/runtime/blocking.h"
#include "log/log.h"
#include "recording/gateway/gateway_cards.h"
#include "recording/log_target.h"
#include "recording/session/capture_release.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/session/session_start.h"

namespace orvane::recording {

namespace {

using ThreadSlot = std::optional<std::shared_ptr<audio::AudioThread>>;

boost::asio::awaitable<void> undo_failed_start(RecordingApp& app, const std::string& error) {
  RecordingState& state = *app.recording_state;
  log::error(kLogTarget, "[RecordingGateway] Failed to start recording: {}", error);
  // Read before the state returns to idle, because it selects which stop call the audio thread
  // gets.
  const bool was_streaming = state.streaming_asr();
  state.return_to_idle(IdleReason::start_failed);

  audio::AudioThreadSlot* capture = app.audio_thread.get();
  auto stop_capture = [capture, was_streaming] {
    capture->with([&](ThreadSlot& slot) {
      // The start may have failed before an audio thread existed, and then there is nothing to
      // stop.
      if (!slot || !*slot) return;
      if (was_streaming) {
        (void)(*slot)->stop_streaming();
      } else {
        (void)(*slot)->stop_recording();
      }
    });
  };
  // Stopping can block, so it runs off the coroutine's thread. Awaiting it makes sure capture has
  // been stopped before the audio thread is released.
  co_await core::runtime::spawn_blocking(std::move(stop_capture));
  co_await release_audio_thread_for_bluetooth(*app.audio_thread);
  if (auto stop_signal = state.take_stream_stop_signal()) {
    (void)std::move(*stop_signal).send(StreamStopSignal{"error_cleanup", nullptr});
  }
  // The pending records are settled before the task is aborted. If there is no recognition task,
  // both steps are skipped.
  if (auto task = state.take_asr_task()) {
    std::string interrupted(kAssistantInterruptedText);
    co_await interrupt_pending_voice_assistant_record(app, std::move(interrupted));
    AsrFacts no_facts;
    co_await finalize_pending_protected_record(app, std::move(no_facts));
    task->abort();
  }
  if (app.system_mute) app.system_mute->restore_system_mute();
  state.abort_session_timers();
  state.drop_session();
  (void)app.ui.position_overlay_at_cursor_monitor();
  // The card is told to leave the overlay alone because this function moves it off-screen itself
  // just below.
  show_device_error_notification(app, /*park_overlay=*/false);
  (void)core::emit_event_str(app.events, "recording-error", fmt::format("录音启动失败: {}", error));
  if (app.ui.has_overlay()) app.ui.move_overlay_offscreen();
  emit_recording_status(app, "idle");
}

}  // namespace

boost::asio::awaitable<Result<void>> gateway_start_recording(RecordingApp& app, bool test_mode,
                                                             std::shared_ptr<VoiceInputSession> admitted) {
  Result<void> started = co_await start_recording_session(app, test_mode, std::move(admitted));
  // The cleanup finishes before the error is returned, so a caller that sees the failure finds the
  // undo already done.
  if (!started) co_await undo_failed_start(app, started.error());
  co_return started;
}

namespace {

// The session is held by value in the coroutine frame, which keeps it alive after the launching
// call has returned.
boost::asio::awaitable<void> detached_start(RecordingApp& app, std::shared_ptr<VoiceInputSession> admitted) {
  co_await gateway_start_recording(app, /*test_mode=*/false, std::move(admitted));
}

}  // namespace

void launch_gateway_start_task(RecordingApp& app, std::shared_ptr<VoiceInputSession> admitted) {
  app.runtime.spawn(detached_start(app, std::move(admitted)));
}

}  // namespace orvane::recording
