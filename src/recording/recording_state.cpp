#include "recording/recording_state.h"

#include "log/log.h"
#include "recording/log_target.h"

namespace orvane::recording {

namespace recording_state {

std::optional<std::uint64_t> debounce(config::Slot<MonotonicInstant>& last_request, MonotonicInstant now) {
  std::optional<std::uint64_t> since_last;
  last_request.with([&](std::optional<MonotonicInstant>& last) {
    if (last && elapsed_ms(*last, now) < kDebounceMs) {
      since_last = elapsed_ms(*last, now);
      return;
    }
    last = now;
  });
  return since_last;
}

void abort_task(config::Slot<BackgroundTask>& slot) {
  if (auto task = slot.take()) task->abort();
}

// A task stored meanwhile is released without being stopped.
void replace(config::Slot<BackgroundTask>& slot, BackgroundTask task) {
  abort_task(slot);
  slot.put(std::move(task));
}

void forget_if(config::Slot<std::string>& pending, std::string_view id) {
  pending.with([id](std::optional<std::string>& held) {
    if (held && *held == id) held.reset();
  });
}

// What going back to idle clears, per reason. Every reason ends processing.
enum class StreamEnd { kept, ended, ended_unless_recording };
struct IdleRule {
  bool yields;              // to a newer recording or an open undo window
  bool drops_recording;     // the capture never got going, or lost its recogniser
  StreamEnd stream;         // streaming off and no recording mode held
  bool aborts_timeout;      // the processing timeout
  bool clears_stop_signal;  // the streaming task's stop
  bool clears_buffers;      // the captured audio and its trigger source
};

IdleRule idle_rule(IdleReason reason) {
  switch (reason) {
    case IdleReason::start_failed:
      return {false, true, StreamEnd::ended, false, false, false};
    case IdleReason::stream_lost:
      return {false, true, StreamEnd::ended, false, false, true};
    case IdleReason::stop_failed:
      return {true, false, StreamEnd::ended, false, false, true};
    case IdleReason::short_recording:
      return {false, false, StreamEnd::kept, false, false, true};
    case IdleReason::processing_timeout:
      return {false, false, StreamEnd::ended_unless_recording, false, false, true};
    case IdleReason::recognition_failed:
      return {true, false, StreamEnd::kept, true, false, false};
    case IdleReason::run_failed:
      return {true, false, StreamEnd::kept, false, false, false};
    case IdleReason::stream_finished:
      return {true, false, StreamEnd::ended, false, false, true};
    case IdleReason::result_handled:
      return {true, false, StreamEnd::kept, false, false, true};
    case IdleReason::stale_stream:
      return {true, false, StreamEnd::ended, true, true, true};
  }
  return {true, false, StreamEnd::kept, false, false, false};
}

}  // namespace recording_state

std::optional<StartRefusal> RecordingState::try_begin_recording() {
  std::lock_guard transition(*transition_lock_);
  if (recording_maintenance_->load()) return StartRefusal::maintenance;
  bool expected = false;
  if (!is_recording_->compare_exchange_strong(expected, true)) return StartRefusal::already_recording;
  return std::nullopt;
}

bool RecordingState::try_end_recording() {
  std::lock_guard transition(*transition_lock_);
  bool expected = true;
  if (!is_recording_->compare_exchange_strong(expected, false)) return false;
  is_processing_->store(true);
  return true;
}

bool RecordingState::try_open_undo_window(UndoSnapshot snapshot) {
  std::lock_guard transition(*transition_lock_);
  if (recording_maintenance_->load()) return false;
  undo_snapshot_->put(std::move(snapshot));
  return true;
}

bool RecordingState::return_to_idle(IdleReason reason) {
  const recording_state::IdleRule rule = recording_state::idle_rule(reason);
  std::lock_guard transition(*transition_lock_);
  if (rule.yields && (is_recording_->load() || undo_snapshot_->has_value())) return false;
  if (rule.drops_recording) is_recording_->store(false);
  is_processing_->store(false);
  if (rule.stream == recording_state::StreamEnd::ended ||
      (rule.stream == recording_state::StreamEnd::ended_unless_recording && !is_recording_->load())) {
    is_streaming_asr_->store(false);
    recording_mode_->set(RecordingMode::none);
  }
  if (rule.clears_stop_signal) streaming_stop_signal_->clear();
  if (rule.aborts_timeout) abort_processing_timeout();
  if (rule.clears_buffers) reset_capture_buffers();
  return true;
}

bool RecordingState::idle_guard_cleanup(std::string_view why) {
  if (return_to_idle(IdleReason::stale_stream)) return true;
  log::info(kLogTarget, "[IdleGuard] Recording or undo active; skipping stale streaming ASR cleanup ({})", why);
  return false;
}

void RecordingState::enter_processing(std::string trigger_source,
                                      std::optional<std::vector<std::int16_t>> samples) {
  std::lock_guard transition(*transition_lock_);
  is_processing_->store(true);
  if (samples) captured_samples_->set(std::move(*samples));
  processing_trigger_source_->put(std::move(trigger_source));
}

void RecordingState::arm_recording_limit(MonotonicInstant started_at, BackgroundTask limit) {
  recording_started_at_->put(started_at);
  recording_state::replace(*recording_limit_task_, std::move(limit));
}

void RecordingState::arm_processing_timeout(BackgroundTask timeout) {
  recording_state::replace(*processing_timeout_task_, std::move(timeout));
}

void RecordingState::abort_processing_timeout() { recording_state::abort_task(*processing_timeout_task_); }

void RecordingState::abort_session_timers() {
  recording_state::abort_task(*recording_limit_task_);
  abort_processing_timeout();
  recording_started_at_->clear();
}

void RecordingState::arm_undo_window_expiry(BackgroundTask expiry) {
  recording_state::replace(*undo_window_task_, std::move(expiry));
}

void RecordingState::abort_undo_window_expiry() { recording_state::abort_task(*undo_window_task_); }

std::shared_ptr<VoiceInputSession> RecordingState::end_session() {
  std::shared_ptr<VoiceInputSession> session = voice_input_session_->take().value_or(nullptr);
  if (session) {
    recording_focus_->put(session->focus ? std::make_shared<const input::FocusInfo>(*session->focus) : nullptr);
  }
  return session;
}

std::optional<input::FocusInfo> RecordingState::recording_focus() const {
  FocusInfoHandle focus = recording_focus_handle();
  if (!focus) return std::nullopt;
  return *focus;
}

void RecordingState::forget_pending_voice_input_record(std::string_view id) {
  recording_state::forget_if(*pending_voice_input_record_id_, id);
}

void RecordingState::forget_pending_assistant_record(std::string_view id) {
  recording_state::forget_if(*pending_assistant_record_id_, id);
}

bool RecordingState::try_claim_answer_delivery() {
  auto open = AssistantAnswerClaim::open;
  return assistant_answer_claim_->compare_exchange_strong(open, AssistantAnswerClaim::delivering);
}

AssistantAnswerClaim RecordingState::cancel_open_answer() {
  auto found = AssistantAnswerClaim::open;
  assistant_answer_claim_->compare_exchange_strong(found, AssistantAnswerClaim::cancelled);
  return found;
}

void RecordingState::reset_capture_buffers() {
  captured_samples_->with([](std::vector<std::int16_t>& samples) { std::vector<std::int16_t>().swap(samples); });
  processing_trigger_source_->clear();
}

std::optional<std::uint64_t> RecordingState::debounce_start_request(MonotonicInstant now) {
  return recording_state::debounce(*last_start_request_, now);
}

std::optional<std::uint64_t> RecordingState::debounce_stop_request(MonotonicInstant now) {
  return recording_state::debounce(*last_stop_request_, now);
}

history::MaintenanceAdmission RecordingState::begin_recording_maintenance() const {
  std::lock_guard transition(*transition_lock_);
  bool expected = false;
  if (!recording_maintenance_->compare_exchange_strong(expected, true))
    return std::unexpected(history::MaintenanceRefusal::already_active);
  if (is_recording_->load() || is_processing_->load() || history_jobs_in_flight_->load() != 0 ||
      undo_snapshot_->has_value()) {
    recording_maintenance_->store(false);
    return std::unexpected(history::MaintenanceRefusal::busy);
  }
  return history::RecordingMaintenanceGuard(recording_maintenance_);
}

}  // namespace orvane::recording
