#include "recording/session/processing_timeout.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/time.h"
#include "history/error_records.h"
#include "history/history_events.h"
#include "input/focus_info.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/session_types.h"

namespace orvane::recording {

namespace {

// A new error record with the audio of a dictation that had no protected record.
boost::asio::awaitable<void> save_timeout_error_record(RecordingApp& app, std::vector<std::int16_t> samples) {
  std::optional<input::FocusInfo> focus = app.recording_state->recording_focus();
  std::string message(kVoiceInputTimeoutText);
  auto saved = co_await history::save_error_transcription_task(std::move(samples), std::move(message), std::move(focus));
  if (!saved) {
    log::error(kLogTarget, "[VoiceInput] Failed to save timeout error record: {}", saved.error());
    co_return;
  }
  history::emit_record_event(app.main_window_events(), history::kTranscriptionAdded, *saved);
}

}  // namespace

boost::asio::awaitable<void> processing_timeout_task(RecordingApp& app, std::uint64_t seconds) {
  co_await core::runtime::sleep(std::chrono::seconds(seconds));
  RecordingState& state = *app.recording_state;
  if (!state.processing()) co_return;
  log::error(kLogTarget, "[ProcessingTimeout] Timed out after {}s, force-resetting to idle", seconds);

  bool assistant_record_pending = false;
  if (auto id = state.take_pending_assistant_record_id()) {
    assistant_record_pending = true;
    std::string message(kAssistantTimeoutText);
    co_await finalize_voice_assistant_record(app.events, std::move(message), std::move(*id));
  }

  AsrModelName asr = current_asr_model_name(state::current_app_config(*app.state));
  if (auto id = state.take_pending_voice_input_record_id()) {
    AsrFacts facts{std::nullopt, std::move(asr.provider), std::move(asr.model)};
    std::string message(kVoiceInputTimeoutText);
    co_await finalize_protected_record_as_error(app.events, std::move(*id), std::move(message), std::move(facts));
  } else {
    const std::string trigger_source = state.processing_trigger_source().value_or("");
    if (!is_assistant_trigger_source(trigger_source)) {
      std::vector<std::int16_t> samples = state.captured_samples();
      if (!samples.empty()) co_await save_timeout_error_record(app, std::move(samples));
    }
  }

  if (auto task = state.take_asr_task()) task->abort();
  state.return_to_idle(IdleReason::processing_timeout);
  if (app.ui.has_overlay()) app.ui.move_overlay_offscreen();
  emit_recording_status(app, "idle");
  (void)core::emit_event_str(app.events, "asr-error",
                             assistant_record_pending ? kAssistantTimeoutText : kVoiceInputTimeoutText);
}

}  // namespace orvane::recording
