#include "recording/session/session_stop.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "audio/pcm/wav.h"
#include "core/runtime/blocking.h"
#include "history/history_events.h"
#include "history/recovery_sidecar.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/capture_release.h"
#include "recording/session/batch_task.h"
#include "recording/session/session_helpers.h"
#include "recording/session_types.h"
#include "recording/voice_input_latency.h"

namespace orvane::recording {

namespace {

using ThreadSlot = std::optional<std::shared_ptr<audio::AudioThread>>;

constexpr std::uint64_t kShortestKeptMs = 500;
constexpr std::uint64_t kProtectedFromMs = 5000;
constexpr auto kBatchCollectLimit = std::chrono::seconds(10);


void restore_system_mute(RecordingApp& app) {
  if (app.system_mute) app.system_mute->restore_system_mute();
}

boost::asio::awaitable<Result<void>> stop_streaming(RecordingApp& app, const StopRequest& request) {
  RecordingState& state = *app.recording_state;
  const core::Clock& clock = app.clock();
  log::debug(kLogTarget, "[stop_recording] Stopping streaming ASR mode");
  MonotonicInstant step = clock.now_monotonic();
  RecordingApp* app_ptr = &app;
  auto stop_capture = [app_ptr] {
    app_ptr->audio_thread->with([](ThreadSlot& slot) {
      if (!slot || !*slot) return;
      if (auto stopped = (*slot)->stop_streaming(); !stopped) {
        log::error(kLogTarget, "[stop_recording] Failed to stop streaming: {}", stopped.error());
      }
    });
  };
  co_await core::runtime::spawn_blocking(std::move(stop_capture));
  record_voice_input_latency_phase(request.latency, "audio_stream_stopped", step);
  co_await release_audio_thread_for_bluetooth(*app.audio_thread);

  auto stop_signal = state.take_stream_stop_signal();
  bool signalled = false;
  if (stop_signal) {
    if (!is_assistant_trigger_source(request.trigger_source)) {
      if (state.has_pending_voice_input_record()) {
        record_voice_input_latency_mark(request.latency, "protected_record_reused", clock.now_monotonic());
      } else {
        step = clock.now_monotonic();
        std::vector<std::int16_t> samples = state.captured_samples();
        record_voice_input_latency_phase(request.latency, "protected_audio_snapshot_ready", step);
        if (static_cast<std::uint64_t>(samples.size()) * 1000 < kProtectedFromMs * kSampleRate) {
          record_voice_input_latency_mark(request.latency, "protected_record_skipped_short_audio", clock.now_monotonic());
        } else {
          config::AppConfig config = state::current_app_config(*app.state);
          co_await create_protected_record(app, std::move(config), std::move(samples), request.latency,
                                           /*streaming=*/true);
        }
      }
    }
    log::debug(kLogTarget, "[stop_recording] Sending stop signal with trigger_source to streaming ASR task");
    signalled = std::move(*stop_signal).send(StreamStopSignal{request.trigger_source, request.latency}).has_value();
  }

  if (!signalled) {
    record_voice_input_latency_mark(request.latency, "stream_stop_signal_failed", clock.now_monotonic());
    log::warn(kLogTarget, "[stop_recording] Streaming stop signal failed or no stop_tx, forcing idle recovery");
    state.return_to_idle(IdleReason::stream_lost);
    show_idle(app);
    restore_system_mute(app);
    co_return Result<void>{};
  }

  record_voice_input_latency_mark(request.latency, "stream_stop_signal_sent", clock.now_monotonic());
  state.enter_processing(request.trigger_source);
  emit_recording_status(app, "processing");
  const std::size_t n = state.captured_sample_count();
  const std::uint64_t session_secs =
      request.session_duration_ms ? (std::min(*request.session_duration_ms, UINT64_MAX - 999) + 999) / 1000 : 0;
  const std::uint64_t seconds = std::max<std::uint64_t>(session_secs, n / kSampleRate);
  const std::uint64_t timeout = processing_timeout_secs(seconds);
  arm_processing_timeout(app, timeout);
  log::info(kLogTarget, "[Recording] Streaming processing timeout set to {}s for session {}ms / {} samples", timeout,
            request.session_duration_ms ? fmt::format("Some({})", *request.session_duration_ms) : "None", n);
  restore_system_mute(app);
  co_return Result<void>{};
}

// The whole batch recording from the capture thread, or an error text.
Result<std::vector<std::int16_t>> collect_batch_samples(RecordingApp& app) {
  return app.audio_thread->with([](ThreadSlot& slot) -> Result<std::vector<std::int16_t>> {
    if (!slot || !*slot) return std::vector<std::int16_t>{};
    std::optional<audio::AudioReceiver> receiver = (*slot)->audio_receiver();
    if (auto sent = (*slot)->stop_recording(); !sent) return fail(sent.error());
    if (!receiver) {
      log::warn(kLogTarget, "[stop_recording] No session receiver available");
      return std::vector<std::int16_t>{};
    }
    auto recording = receiver->recv_timeout(kBatchCollectLimit);
    if (!recording) return fail(fmt::format("Failed to receive audio data: {}", core::runtime::describe(recording.error())));
    return std::move(*recording);
  });
}

boost::asio::awaitable<Result<void>> stop_batch(RecordingApp& app, StopRequest request) {
  RecordingState& state = *app.recording_state;
  const core::Clock& clock = app.clock();
  const MonotonicInstant step = clock.now_monotonic();
  RecordingApp* app_ptr = &app;
  auto collect = [app_ptr] { return collect_batch_samples(*app_ptr); };
  Result<std::vector<std::int16_t>> collected = co_await core::runtime::spawn_blocking(std::move(collect));
  if (!collected) co_return fail(collected.error());
  std::vector<std::int16_t> samples = std::move(*collected);
  record_voice_input_latency_phase(request.latency, "batch_audio_collected", step);
  co_await release_audio_thread_for_bluetooth(*app.audio_thread);
  restore_system_mute(app);

  const std::uint64_t n = samples.size();
  const std::uint64_t sample_ms = n * 1000 / kSampleRate;
  const std::uint64_t effective_ms =
      request.session_duration_ms ? std::min(sample_ms, *request.session_duration_ms) : sample_ms;
  if (effective_ms < kShortestKeptMs) {
    log::info(kLogTarget, "[Recording] Discarding short recording: session={}ms, samples={}ms",
              request.session_duration_ms ? fmt::to_string(*request.session_duration_ms) : "N/A", sample_ms);
    state.return_to_idle(IdleReason::short_recording);
    show_idle(app);
    co_return Result<void>{};
  }

  const bool dictation = !is_assistant_trigger_source(request.trigger_source);
  state.enter_processing(request.trigger_source, dictation ? std::optional(samples) : std::nullopt);
  emit_recording_status(app, "processing");
  config::AppConfig config = state::current_app_config(*app.state);

  if (effective_ms >= kProtectedFromMs && dictation) {
    co_await create_protected_record(app, config, samples, request.latency, /*streaming=*/false);
  } else {
    record_voice_input_latency_mark(request.latency, "protected_record_skipped_short_audio", clock.now_monotonic());
  }

  const std::uint64_t seconds = n / kSampleRate;
  const std::uint64_t timeout = processing_timeout_secs(seconds);
  arm_processing_timeout(app, timeout);
  log::info(kLogTarget, "[Recording] Processing timeout set to {}s for {}s audio", timeout, seconds);

  if (auto previous = state.take_asr_task()) previous->abort();
  BatchAsrInput input{std::move(config), std::move(samples), app.state->dictionary->get(), request.trigger_source,
                      request.latency};
  state.put_asr_task(app.runtime.spawn(batch_asr_task(app, std::move(input), BatchTaskKind::stopped_recording)));
  co_return Result<void>{};
}

}  // namespace

boost::asio::awaitable<void> create_protected_record(RecordingApp& app, config::AppConfig config,
                                                     std::vector<std::int16_t> samples,
                                                     std::shared_ptr<VoiceInputLatency> latency, bool streaming) {
  RecordingState& state = *app.recording_state;
  AsrModelName asr = current_asr_model_name(config);
  std::optional<input::FocusInfo> focus = state.recording_focus();
  if (!focus && streaming) {
    if (auto session = state.session(); session && session->focus) focus = session->focus;
  }
  const MonotonicInstant step = app.clock().now_monotonic();
  history::VoiceInputStaging staging{audio::write_wav_i16(samples, kSampleRate), std::move(asr.provider),
                                     std::move(asr.model), std::move(focus), latency};
  record_voice_input_latency_phase(latency, "protected_wav_encoded", step);
  auto created = co_await history::voice_input_recovery_task(std::move(staging));
  if (!created) {
    if (streaming) {
      log::error(kLogTarget, "[VoiceInput] Failed to create streaming protected processing record: {}",
                 created.error());
    } else {
      log::error(kLogTarget, "[VoiceInput] Failed to create protected processing record: {}", created.error());
    }
    co_return;
  }
  state.set_pending_voice_input_record_id(created->id);
  history::emit_record_event(app.main_window_events(), history::kTranscriptionAdded, *created);
}

boost::asio::awaitable<Result<void>> stop_recording_internal(RecordingApp& app, StopRequest request) {
  RecordingState& state = *app.recording_state;
  record_voice_input_latency_mark(request.latency, "stop_internal_started", app.clock().now_monotonic());
  if (!request.trigger_source.empty()) {
    log::debug(kLogTarget, "[stop_recording] Trigger source: {}", request.trigger_source);
  }
  state.release_recording();
  state.abort_session_timers();
  if (request.was_streaming) co_return co_await stop_streaming(app, request);
  co_return co_await stop_batch(app, std::move(request));
}

boost::asio::awaitable<void> gateway_stop_task(RecordingApp& app, StopRequest request) {
  Result<void> stopped = co_await stop_recording_internal(app, std::move(request));
  if (stopped) co_return;
  log::error(kLogTarget, "[RecordingGateway] stop_recording_internal failed: {}", stopped.error());
  RecordingState& state = *app.recording_state;
  if (state.return_to_idle(IdleReason::stop_failed)) show_idle(app);
}

}  // namespace orvane::recording
