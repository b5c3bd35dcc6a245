/*
 * Cancels the running recording or the processing of the last one, whichever the state's claim
 * names. The claim carries what was taken out of the state, so each path works on values it owns.
 * Both paths stop recognition, signal the streaming task and lift the output mute; a path that
 * gets no undo window then finalizes the pending record and shows idle. Stopping the capture is
 * the blocking part and runs on the pool, while the coroutine waits for its samples.
 */
#include "recording/session/cancel_recording.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/runtime/blocking.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/capture_release.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/session/undo_window.h"
#include "recording/session_types.h"

namespace orvane::recording {

namespace {

using ThreadSlot = std::optional<std::shared_ptr<audio::AudioThread>>;
using Samples = std::vector<std::int16_t>;

constexpr auto kCancelledAudioLimit = std::chrono::seconds(10);

// Stops capture and gathers what it recorded. Blocks up to 5 s for a
// streaming stop and 10 s for the batch samples; runs on the blocking pool.
Samples stop_capture_for_cancel(RecordingState& state, audio::AudioThreadSlot& capture, bool streaming) {
  std::optional<audio::AudioReceiver> receiver;
  capture.with([&](ThreadSlot& slot) {
    if (!slot || !*slot) return;
    // Fetched under the slot's lock but read after it is released, so the waits below do not hold
    // up other users of the slot.
    receiver = (*slot)->audio_receiver();
    Result<void> stopped = streaming ? (*slot)->stop_streaming() : (*slot)->stop_recording();
    if (!stopped) {
      log::warn(kLogTarget, "[cancel_recording] Failed to stop audio recording: {}", stopped.error());
    } else {
      log::info(kLogTarget, "[cancel_recording] Audio recording stopped successfully (streaming={})", streaming);
    }
  });
  Samples snapshot;
  if (streaming) {
    // Chunks already in the shared buffer come first and those still queued follow, which keeps
    // the audio in time order. With 48000 samples in the buffer and two queued chunks of 480, the
    // snapshot has 48960 samples, or 1.02 s at 48 kHz.
    snapshot = state.captured_samples();
    if (receiver) {
      while (auto chunk = receiver->try_recv()) snapshot.insert(snapshot.end(), chunk->begin(), chunk->end());
    }
  } else if (receiver) {
    // A batch capture delivers its whole recording as one message. When none arrives in time the
    // snapshot stays empty and the cancel goes on without audio.
    auto recording = receiver->recv_timeout(kCancelledAudioLimit);
    if (recording) {
      snapshot = std::move(*recording);
    } else {
      log::warn(kLogTarget, "[cancel_recording] Failed to receive cancelled audio data: {}",
                core::runtime::describe(recording.error()));
    }
  }
  return snapshot;
}

// Taking the sender empties the cell, so a second call finds nothing and returns. The result of
// the send is dropped, because the cancel goes on whether or not a task still listens.
void send_cancel_signal(RecordingState& state, bool log_sent) {
  auto stop_signal = state.take_stream_stop_signal();
  if (!stop_signal) return;
  (void)std::move(*stop_signal).send(StreamStopSignal{"cancel", nullptr});
  if (log_sent) log::info(kLogTarget, "[cancel_recording] Sent streaming ASR stop signal");
}

// Takes the recognition task, closes a pending assistant record, then stops the task.
boost::asio::awaitable<void> stop_recognition(RecordingApp& app, std::string_view aborted_line) {
  // Taken before the wait below, so a task stored during that wait is not the one aborted.
  auto task = app.recording_state->take_asr_task();
  co_await cancel_pending_voice_assistant_record(app);
  if (task) {
    task->abort();
    log::info(kLogTarget, "{}", aborted_line);
  }
}

boost::asio::awaitable<void> cancel_while_recording(RecordingApp& app, CancelledRecording cancelled) {
  RecordingState& state = *app.recording_state;
  log::info(kLogTarget, "[cancel_recording] Successfully transitioned to not recording");
  log::info(kLogTarget, "[cancel_recording] Recording session cleared");
  std::string trigger_source = std::move(cancelled.trigger_source);
  // A stop may have taken the trigger already, and the undo window still needs a source to be
  // given.
  if (trigger_source.empty()) trigger_source = "keyboard_toggle";
  const bool streaming = cancelled.streaming;

  // The closure runs on a pool thread while this coroutine is suspended, so `app` must keep the
  // state and the capture slot alive until the wait ends.
  RecordingState* state_ptr = &state;
  audio::AudioThreadSlot* capture = app.audio_thread.get();
  auto stop_capture = [state_ptr, capture, streaming] { return stop_capture_for_cancel(*state_ptr, *capture, streaming); };
  Samples snapshot = co_await core::runtime::spawn_blocking(std::move(stop_capture));

  co_await stop_recognition(app, "[cancel_recording] ASR task aborted");
  send_cancel_signal(state, /*log_sent=*/false);
  // Must follow the snapshot, since it may empty the slot that the capture was stopped through.
  co_await release_audio_thread_for_bluetooth(*app.audio_thread);
  if (app.system_mute) app.system_mute->restore_system_mute();
  app.neighbours.reset_trigger_state();

  // Once the undo window has taken the audio, this path neither finalizes the pending record nor
  // shows idle; it only empties the shared buffers.
  if (cancel_with_undo_window(app, std::move(snapshot), std::move(trigger_source))) {
    state.reset_capture_buffers();
    app.neighbours.emit_agent_cancelled_event();
    co_return;
  }
  AsrFacts no_facts;
  co_await finalize_pending_protected_record(app, std::move(no_facts));
  state.reset_capture_buffers();
  show_idle(app);
  log::info(kLogTarget, "[cancel_recording] Emitted idle status");
  log::info(kLogTarget, "[cancel_recording] Recording cancelled and all states cleaned up");
  app.neighbours.emit_agent_cancelled_event();
}

// There is no capture to stop here: the audio arrives with the claim, and `streaming` is only
// logged.
boost::asio::awaitable<void> cancel_while_processing(RecordingApp& app, CancelledProcessing cancelled) {
  RecordingState& state = *app.recording_state;
  log::info(kLogTarget,
            "[cancel_recording] Not recording but in processing/streaming state, cleaning up. "
            "won_processing_cancel={}, is_streaming_asr={}",
            true, cancelled.streaming);
  std::string trigger_source = std::move(cancelled.trigger_source);
  Samples snapshot = std::move(cancelled.samples);
  // Decided now because `trigger_source` is moved away in the undo window call below.
  const bool voice = !is_assistant_trigger_source(trigger_source);

  co_await stop_recognition(app, "[cancel_recording] ASR task aborted in processing cleanup");
  send_cancel_signal(state, /*log_sent=*/true);
  if (app.system_mute) app.system_mute->restore_system_mute();
  if (auto hidden = app.ui.hide_notification(); !hidden) {
    log::debug(kLogTarget, "[cancel_recording] Notification window hide skipped: {}", hidden.error());
  }
  // An assistant run is offered no undo window and goes straight to the plain cancel, as does a
  // voice input whose window could not be opened.
  if (voice) {
    if (cancel_with_undo_window(app, std::move(snapshot), std::move(trigger_source))) {
      app.neighbours.emit_agent_cancelled_event();
      co_return;
    }
    log::warn(kLogTarget, "[cancel_recording] Undoable cancel but audio tap empty, plain cancel fallback");
  }
  AsrFacts no_facts;
  co_await finalize_pending_protected_record(app, std::move(no_facts));
  show_idle(app);
  log::info(kLogTarget, "[cancel_recording] Processing state cleaned up");
  app.neighbours.emit_agent_cancelled_event();
}

}  // namespace

boost::asio::awaitable<void> cancel_recording_internal(RecordingApp& app) {
  RecordingState& state = *app.recording_state;
  log::info(kLogTarget, "[cancel_recording] User cancelled recording");
  // Comes before the claim, so the prefetch is aborted even when there turns out to be nothing to
  // cancel.
  app.neighbours.abort_screenshot_prefetch();
  Cancellation cancellation = state.cancel();
  if (auto* recording = std::get_if<CancelledRecording>(&cancellation)) {
    co_await cancel_while_recording(app, std::move(*recording));
  } else if (auto* processing = std::get_if<CancelledProcessing>(&cancellation)) {
    co_await cancel_while_processing(app, std::move(*processing));
  } else if (std::holds_alternative<AnswerBeingDelivered>(cancellation)) {
    log::info(kLogTarget, "[cancel_recording] The assistant's answer is being delivered, nothing to cancel");
  } else {
    // The other three alternatives have been ruled out, so the variant holds `NothingToCancel`
    // here.
    log::info(kLogTarget,
              "[cancel_recording] Already idle or processing cancel already claimed, nothing to cancel. "
              "is_streaming_asr={}",
              std::get<NothingToCancel>(cancellation).streaming);
  }
}

}  // namespace orvane::recording
