/*
 * Runs one streaming session to its end and routes the outcome. A text goes to the result handler;
 * a failure is sorted, in this order, into expired login, silent microphone or general failure.
 * The order matters, because only the last branch writes an error record. The branches suspend
 * several times, and a new recording may start meanwhile, so they ask again whether the session is
 * idle before they reset the interface.
 */
#include "dictation/pipeline/streaming_task.h"

#include <algorithm>
#include <cstdlib>

#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/pipeline/asr_error_card.h"
#include "net/error_redaction.h"
#include "dictation/pipeline/recognizers.h"
#include "dictation/result/protected_records.h"
#include "dictation/result/result_handler.h"
#include "dictation/result/session_state.h"
#include "history/error_records.h"
#include "history/history_commit.h"
#include "history/history_events.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace {

// Marks an expired login at the very start of a failure message; elsewhere in the text it has no
// effect.
constexpr std::string_view kAuthExpiredPrefix = "AUTH_EXPIRED:";

// Returns the recording state to idle unless a newer recording has taken it over, which
// return_to_idle reports with false. The processing timeout is aborted in both cases. Without a
// recording state there is nothing to do.
void final_cleanup(DictationServices& services) {
  recording::RecordingState* recording = services.recording.get();
  if (!recording) return;
  if (!recording->return_to_idle(recording::IdleReason::stream_finished)) {
    log::info(kLogTarget, "[IdleGuard] New recording active, skipping stale streaming ASR cleanup");
  }
  recording->abort_processing_timeout();
}

boost::asio::awaitable<void> on_success(DictationServices& services, StreamingSessionResult session) {
  log::debug(kLogTarget, "[Streaming ASR] Got transcription: {} chars, trigger_source: {}, audio: {} samples",
             core::count_chars(session.text), session.trigger_source, session.audio.size());
  const auto now = services.clock.now_monotonic();
  const auto waited = std::chrono::milliseconds(session.final_wait_ms);
  AsrResult result;
  result.outcome = asr::AsrFinal{std::move(session.text)};
  // Moves the reference back by the time spent waiting for the final text: with a wait of 800 ms
  // and the clock at 10 s it becomes 9.2 s. A wait longer than the clock's own reading would give
  // an instant before its epoch, so the present time is used instead.
  result.reference_instant = waited <= now.time_since_epoch() ? now - waited : now;
  result.samples = session.audio;
  result.trigger_source = session.trigger_source;
  result.latency = session.latency;
  result.model_ms = session.model_ms;
  result.stream_correction = std::move(session.correction);
  result.asr_session_id = std::move(session.session_id);
  co_await handle_asr_result(services, std::move(result));
}

// Branch B: the microphone gave (next to) nothing.
boost::asio::awaitable<void> on_silent_capture(DictationServices& services, const StreamingSessionError& error,
                                               std::uint32_t peak) {
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  // Samples at 48 kHz to seconds: 72,000 samples are 1.5 s.
  const float duration = static_cast<float>(static_cast<double>(error.audio.size()) / 48000.0);
  log::info(kLogTarget,
            "[Streaming ASR] Silent capture during cloud ASR error (duration: {:.1f}s, peak: {}), showing microphone "
            "notification",
            duration, peak);
  // Stays "system" when there is no application state or no device was chosen in the
  // configuration.
  std::string device = "system";
  if (state) device = state->config->with([](const config::AppConfig& c) { return c.audio_device.value_or("system"); });
  co_await restore_audio_after_recording(services, "Streaming ASR Silent Capture Error");
  (void)services.ui.position_overlay_at_cursor_monitor();
  if (auto shown = co_await services.ui.present_notification("microphone-error", device); !shown)
    log::warn(kLogTarget, "[Streaming ASR] Failed to show microphone notification: {}", shown.error());
  // Checked after the awaits above, during which the user may have begun another recording that
  // now owns the interface.
  if (is_dictation_session_idle(recording)) {
    return_interface_to_idle(services);
  } else {
    log::info(kLogTarget, "[IdleGuard] New recording active, skipping stale streaming silent-capture error idle");
  }
  if (!recording) co_return;
  // Gives the audio thread a chance to bind the microphone again, as this one delivered nothing
  // usable.
  force_rebind_if_idle(services.audio_thread.get(), "cloud_asr_silent_capture_error");
  (void)recording->idle_guard_cleanup("silent capture error");
}

// Branch C: any other failure, kept with its audio for a retry.
boost::asio::awaitable<void> on_failure(DictationServices& services, std::string_view provider_id,
                                        StreamingSessionError error) {
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  // The message goes to the history and the front end; secrets stay out.
  const std::string message = net::redact_provider_error(error.message);
  // Receives the redacted message, since the diagnosis writes to the log.
  services.recognizers.diagnose_network(provider_id, message);
  // The recording's focus was captured at its start; the stop may have
  // emptied the session since, so the focus slot is what still holds it.
  const std::optional<input::FocusInfo> focus = recording_focus_info(recording);
  std::string record_id;
  // A pending id means that this recording already has a protected record. That record is turned
  // into the error record, so the history does not get a second entry for the same audio.
  if (auto pending = take_pending_protected_record_id(recording)) {
    std::optional<std::string> provider, model;
    if (state) std::tie(provider, model) = current_asr_selection(state);
    history::CommitUpdate update;
    update.status = "error";
    // The text loses the failure prefix, while error_message keeps the message whole.
    update.text = history::strip_transcription_failure_prefix(message);
    update.error_message = message;
    update.asr_provider = std::move(provider);
    update.asr_model = std::move(model);
    auto committed = co_await history::commit_voice_input_history_task(std::move(update), *pending);
    if (!committed) {
      log::error(kLogTarget, "[Streaming ASR] Failed to finalize protected error record: {}", committed.error());
    } else if (*committed) {
      // Set only when the commit gave back a record. After a failed commit, or one that returned
      // none, the id stays empty and the error card is shown without a record.
      record_id = (*committed)->id;
      history::emit_record_event(main_window_events(services), history::kTranscriptionUpdated, **committed);
    }
  } else if (!error.audio.empty()) {
    // Without a pending record a new one is added, and the audio is moved into it because nothing
    // below reads it again. With no audio either, no record is made and only the error card
    // appears.
    auto saved = co_await history::save_error_transcription_task(std::move(error.audio), message, focus);
    if (saved) {
      log::info(kLogTarget, "[Streaming ASR] Saved error record with audio for retry");
      record_id = saved->id;
      history::emit_record_event(main_window_events(services), history::kTranscriptionAdded, *saved);
    } else {
      log::error(kLogTarget, "[Streaming ASR] Failed to save error record: {}", saved.error());
    }
  }
  co_await restore_audio_after_recording(services, "Streaming ASR Error");
  // Comes after the record is stored, so that the card can carry its id.
  co_await show_asr_error_card(services, "[Streaming ASR]", record_id, message);
  if (is_dictation_session_idle(recording)) {
    return_interface_to_idle(services);
  } else {
    log::info(kLogTarget, "[IdleGuard] New recording active, skipping stale streaming ASR error idle");
  }
  final_cleanup(services);
}

}  // namespace

std::uint32_t peak_amplitude(std::span<const std::int16_t> samples) {
  std::uint32_t peak = 0;
  // The sample is widened to int before the absolute value is taken, because 32768 does not fit in
  // 16 bits. An empty span leaves the peak at 0.
  for (std::int16_t sample : samples) peak = std::max(peak, static_cast<std::uint32_t>(std::abs(static_cast<int>(sample))));
  return peak;
}

boost::asio::awaitable<void> run_streaming_asr_task(DictationServices& services, std::string provider_id,
                                                    StreamingSession session) {
  log::debug(kLogTarget, "[Streaming ASR] Starting cloud ASR streaming task (provider: {})...", provider_id);
  StreamingSessionOutcome outcome = co_await session();
  if (outcome) {
    // The result is handled completely before the cleanup returns the recording state to idle.
    co_await on_success(services, std::move(*outcome));
    final_cleanup(services);
    co_return;
  }
  StreamingSessionError error = std::move(outcome.error());
  log::error(kLogTarget, "[Streaming ASR] Cloud ASR streaming failed: {}", net::redact_provider_error(error.message));

  // Tested on the raw message; the redacted form is used only for the log line above. This case
  // comes first, so an expired login leaves no error record even if audio was captured.
  if (error.message.starts_with(kAuthExpiredPrefix)) {
    (void)core::emit_event_unit(services.events, "auth-expired");
    co_await restore_audio_after_recording(services, "Streaming ASR Auth Expired");
    // Only a running recording owns the interface here; a pending undo does not.
    if (!services.recording || !services.recording->recording()) return_interface_to_idle(services);
    final_cleanup(services);
    co_return;
  }
  const std::uint32_t peak = peak_amplitude(error.audio);
  // At least one second of audio that never reaches amplitude 10 points to the microphone. For
  // example, 72,000 samples with a peak of 4 are a silent capture, while 24,000 samples with the
  // same peak go to the general failure, being too short to judge.
  if (error.audio.size() >= 48000 && peak < 10) {
    co_await on_silent_capture(services, error, peak);
    co_return;
  }
  co_await on_failure(services, provider_id, std::move(error));
}

}  // namespace orvane::dictation
