#include <memory>
#include <optional>
#include <string>

#include "log/log.h"
#include "recording/gateway/start_gateway.h"
#include "recording/log_target.h"
#include "recording/session/cancel_recording.h"
#include "recording/session/session_stop.h"
#include "recording/voice_input_latency.h"

namespace orvane::recording {

namespace {

bool stop_debounced(RecordingApp& app, RecordingRequestSource source) {
  const std::optional<std::uint64_t> since_last =
      app.recording_state->debounce_stop_request(app.clock().now_monotonic());
  if (!since_last) return false;
  log::warn(kLogTarget, "[RecordingGateway] Stop request debounced - only {}ms since last attempt (source: {})",
            *since_last, request_source_name(source));
  return true;
}

}  // namespace

bool request_stop_recording(RecordingApp& app, RecordingRequestSource source) {
  RecordingState& state = *app.recording_state;
  const std::string_view source_name = request_source_name(source);
  if (stop_debounced(app, source)) return false;

  if (!state.try_end_recording()) {
    log::warn(kLogTarget, "[RecordingGateway] Recording stop rejected - not recording (source: {})", source_name);
    return false;
  }
  const MonotonicInstant t_stop = app.clock().now_monotonic();
  state.forget_start_request();

  std::shared_ptr<VoiceInputSession> session = state.end_session();
  if (session) {
    const MonotonicInstant now = app.clock().now_monotonic();
    const std::uint64_t since_start = elapsed_ms(session->started_at, now);
    session->events.push_back(SessionEvent{now, since_start, SessionEventKind::Stop, source});
    log::info(kLogTarget, "[RecordingGateway] [{}] Recording stopped - source: {}, duration: {}ms, started_by: {}",
              session->session_id, source_name, since_start, request_source_name(session->start_source));
    log::debug(kLogTarget, "[RecordingGateway] [{}] Event sequence: {} events", session->session_id,
               session->events.size());
    if (source != session->start_source) {
      log::warn(kLogTarget, "[RecordingGateway] [{}] Stop source ({}) differs from start source ({})",
                session->session_id, source_name, request_source_name(session->start_source));
    }
  }

  if (source != RecordingRequestSource::Hook) {
    app.neighbours.reset_trigger_state();
    log::debug(kLogTarget, "[RecordingGateway] HOOK_STATE reset after stop (source: {})", source_name);
  } else {
    log::debug(kLogTarget, "[RecordingGateway] Skipping state reset for Hook source - hook thread already cleaned up");
  }

  std::string trigger_source = state.last_trigger_source();
  std::shared_ptr<VoiceInputLatency> latency;
  if (session && !is_assistant_trigger_source(trigger_source)) {
    latency = std::make_shared<VoiceInputLatency>(session->session_id, t_stop, app.clock());
    record_voice_input_latency_mark(*latency, "stop_accepted", t_stop);
  }
  state.set_last_trigger_source(std::string());

  StopRequest request;
  if (session) request.session_duration_ms = elapsed_ms(session->started_at, app.clock().now_monotonic());
  request.was_streaming = state.streaming_asr();
  state.enter_processing(trigger_source);
  request.trigger_source = std::move(trigger_source);
  request.latency = std::move(latency);

  emit_recording_status(app, "processing");
  app.runtime.spawn(gateway_stop_task(app, std::move(request)));
  return true;
}

bool handle_esc_cancel(RecordingApp& app) {
  RecordingState& state = *app.recording_state;
  const bool enabled = app.state->config->with(
      [](const config::AppConfig& config) { return config.hotkeys.esc_cancel_enabled.value_or(true); });
  if (!enabled) return false;
  const bool recording = state.recording();
  const bool processing = state.processing();
  const bool streaming = state.streaming_asr();
  if (!recording && !processing) return false;
  // The answer being pasted is the run's outcome now; the Escape stays the field's.
  if (!recording && state.assistant_answer_claim() == AssistantAnswerClaim::delivering) {
    log::info(kLogTarget, "[RecordingGateway] ESC during the assistant's delivery: the answer stays");
    return false;
  }
  log::info(kLogTarget, "[RecordingGateway] ESC cancel requested (recording={}, processing={}, streaming={})",
            recording, processing, streaming);
  app.neighbours.request_agent_cancel("esc_recording_cancel");
  app.runtime.spawn(cancel_recording_internal(app));
  return true;
}

}  // namespace orvane::recording
