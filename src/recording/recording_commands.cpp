#include "recording/recording_commands.h"

#include "core/text.h"
#include "log/log.h"
#include "recording/gateway/start_gateway.h"
#include "recording/gateway/start_task.h"
#include "recording/log_target.h"
#include "recording/session/cancel_recording.h"
#include "recording/text_normalization.h"

namespace orvane::recording {

std::string_view recording_status(const RecordingState& state) {
  if (state.recording()) return "recording";
  if (state.processing()) return "processing";
  return "idle";
}

std::string_view current_recording_mode(const RecordingState& state) {
  return recording_mode_name(state.recording_mode());
}

boost::asio::awaitable<Result<void>> start_recording_from_ui(RecordingApp& app, bool test_mode) {
  // The front end's buttons dictate; a trigger source left by an earlier
  // refused assistant start must not make this an assistant recording.
  // A start never stops: the gateway's toggle rule would end a recording
  // that a first start (a double click) has just begun.
  if (app.recording_state->recording()) {
    log::warn(kLogTarget, "[RecordingGateway] Recording start rejected - already recording (source: UI)");
    co_return Result<void>{};
  }
  app.recording_state->set_last_trigger_source(std::string());
  std::shared_ptr<VoiceInputSession> admitted;
  const StartDecision decision = admit_recording_start(
      app, RecordingMode::toggle, RecordingRequestSource::UI,
      [&admitted](std::shared_ptr<VoiceInputSession> session) { admitted = std::move(session); });
  if (decision != StartDecision::started) co_return Result<void>{};
  co_return co_await gateway_start_recording(app, test_mode, std::move(admitted));
}

boost::asio::awaitable<Result<void>> toggle_recording_from_ui(RecordingApp& app, bool test_mode) {
  if (app.recording_state->recording()) {
    stop_recording_from_ui(app);
    co_return Result<void>{};
  }
  co_return co_await start_recording_from_ui(app, test_mode);
}

void stop_recording_from_ui(RecordingApp& app) {
  if (request_stop_recording(app, RecordingRequestSource::UI)) {
    log::info(kLogTarget, "[stop_recording] Stop request accepted via gateway");
  } else {
    log::warn(kLogTarget, "[stop_recording] Not recording or debounced");
  }
}

void finish_recording_from_ui(RecordingApp& app) {
  log::info(kLogTarget, "[finish_recording] User manually finished recording via UI button");
  if (request_stop_recording(app, RecordingRequestSource::UI)) {
    log::info(kLogTarget, "[finish_recording] Stop request accepted, transcription will proceed");
  } else {
    log::warn(kLogTarget, "[finish_recording] Stop request rejected (not recording or debounced)");
  }
}

boost::asio::awaitable<void> cancel_agent_and_recording(RecordingApp& app) {
  app.neighbours.request_agent_cancel("cancel_agent");
  co_await cancel_recording_internal(app);
}

Result<std::string> test_text_normalization(std::string_view test_text, std::string_view rules_text) {
  if (core::trim_white_space(test_text).empty()) return fail(std::string(kEmptyTestText));
  if (core::trim_white_space(rules_text).empty()) return fail(std::string(kEmptyRulesText));
  auto rules = parse_text_normalization_rules(rules_text);
  if (!rules) return fail(rules.error());
  return apply_text_normalization_rules(*rules, std::string(test_text));
}

}  // namespace orvane::recording
