#include "recording/session/record_finalization.h"

#include <chrono>
#include <utility>

#include "core/runtime/time.h"
#include "history/history_commit.h"
#include "history/history_events.h"
#include "history/output/finalize.h"
#include "history/store.h"
#include "history/voice_input_commit.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/session/session_helpers.h"
#include "recording/voice_input_latency.h"

namespace orvane::recording {

namespace {

// The outcome's name in its failure log line.
boost::asio::awaitable<void> commit_protected(core::EventBus& events, std::string id, history::CommitUpdate update,
                                              std::string_view outcome) {
  auto committed = co_await history::commit_voice_input_history_task(std::move(update), id);
  if (!committed) {
    log::warn(kLogTarget, "[VoiceInput] Failed to finalize protected voice input record {} as {}: {}", id, outcome,
              committed.error());
  } else if (*committed) {
    history::emit_record_event(&events, history::kTranscriptionUpdated, **committed);
  }
}

history::CommitUpdate outcome_update(std::string status, std::string text, std::optional<std::string> error,
                                     AsrFacts facts) {
  history::CommitUpdate update;
  update.status = std::move(status);
  update.text = std::move(text);
  update.error_message = std::move(error);
  update.asr_duration_ms = facts.asr_duration_ms;
  update.asr_provider = std::move(facts.asr_provider);
  update.asr_model = std::move(facts.asr_model);
  return update;
}

boost::asio::awaitable<void> stage_assistant(core::EventBus& events, std::string id, std::string status, std::string text,
                                             std::optional<std::string> error, std::string_view outcome) {
  history::VoiceAssistantFinalization input;
  input.record_id = id;
  input.status = std::move(status);
  input.text = std::move(text);
  input.error_message = std::move(error);
  history::KnowledgeInspector no_output_attachments;
  auto staged = co_await history::stage_output_history_task(std::move(input), std::move(no_output_attachments));
  if (!staged) {
    log::warn(kLogTarget, "[AI Chat] Failed to finalize voice assistant record {} as {}: {}", id, outcome,
              staged.error());
  } else if (*staged) {
    history::emit_record_event(&events, history::kTranscriptionUpdated, **staged);
  }
}

}  // namespace

boost::asio::awaitable<void> finalize_protected_voice_record(core::EventBus& events, AsrFacts facts, std::string id) {
  const std::string notice(history::kNoTextNotice);
  history::CommitUpdate update = outcome_update("empty", notice, notice, std::move(facts));
  co_await commit_protected(events, std::move(id), std::move(update), "empty");
}

boost::asio::awaitable<bool> finalize_pending_protected_record(RecordingApp& app, AsrFacts facts) {
  auto id = app.recording_state->take_pending_voice_input_record_id();
  if (!id) co_return false;
  co_await finalize_protected_voice_record(app.events, std::move(facts), std::move(*id));
  co_return true;
}

boost::asio::awaitable<void> finalize_protected_record_as_error(core::EventBus& events, std::string id,
                                                                std::string message, AsrFacts facts) {
  history::CommitUpdate update =
      outcome_update("error", history::strip_transcription_failure_prefix(message), message, std::move(facts));
  co_await commit_protected(events, std::move(id), std::move(update), "error");
}

boost::asio::awaitable<bool> finalize_pending_protected_record_as_error(RecordingApp& app, std::string message,
                                                                        AsrFacts facts) {
  auto id = app.recording_state->take_pending_voice_input_record_id();
  if (!id) co_return false;
  co_await finalize_protected_record_as_error(app.events, std::move(*id), std::move(message), std::move(facts));
  co_return true;
}

boost::asio::awaitable<void> finalize_protected_record_as_cancelled(RecordingApp& app, std::string id,
                                                                    AsrFacts facts) {
  facts.asr_duration_ms.reset();
  const std::string text(kCancelledText);
  history::CommitUpdate update = outcome_update("cancelled", text, text, std::move(facts));
  co_await commit_protected(app.events, std::move(id), std::move(update), "cancelled");
}

boost::asio::awaitable<void> finalize_voice_assistant_record(core::EventBus& events, std::string message,
                                                             std::string id) {
  co_await stage_assistant(events, std::move(id), "error", message, message, "error");
}

boost::asio::awaitable<void> interrupt_pending_voice_assistant_record(RecordingApp& app, std::string message) {
  auto id = app.recording_state->take_pending_assistant_record_id();
  if (!id) co_return;
  co_await finalize_voice_assistant_record(app.events, std::move(message), std::move(*id));
}

boost::asio::awaitable<void> cancel_pending_voice_assistant_record(RecordingApp& app) {
  auto id = app.recording_state->take_pending_assistant_record_id();
  if (!id) co_return;
  std::string text(kAssistantCancelledText);
  co_await stage_assistant(app.events, std::move(*id), "cancelled", std::move(text), std::nullopt, "cancelled");
}

void finish_processing_ui(const ProcessingScreen& screen, history::VoiceInputLatencySink* latency) {
  const auto t0 = screen.clock.now_monotonic();
  RecordingState* state = screen.state;
  if (!state || state->return_to_idle(IdleReason::result_handled)) {
    (void)core::emit_event_str(screen.events, "recording-status-changed", "idle");
    if (screen.ui.has_overlay()) screen.ui.move_overlay_offscreen();
  }
  if (latency) latency->phase("processing_ui_finished", t0);
}

boost::asio::awaitable<void> hide_agent_log_after_delay(RecordingUi& ui) {
  co_await core::runtime::sleep(std::chrono::seconds(1) + std::chrono::nanoseconds(200'000'000));
  (void)ui.hide_agent_log();
}

}  // namespace orvane::recording
