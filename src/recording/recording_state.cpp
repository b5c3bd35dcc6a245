#include "recording/recording_state.h"

#include <utility>

#include "log/log.h"
#include "recording/log_target.h"

namespace orvane::recording {

namespace recording_state {

using Lock = std::lock_guard<std::mutex>;

std::optional<std::uint64_t> debounce(std::optional<MonotonicInstant>& last, MonotonicInstant now) {
  if (last && elapsed_ms(*last, now) < kDebounceMs) return elapsed_ms(*last, now);
  last = now;
  return std::nullopt;
}

// A task taken out of its slot under the lock is aborted after it, as an
// abort may run what the task leaves behind.
void abort(std::optional<BackgroundTask> task) {
  if (task) task->abort();
}

void forget_if(std::optional<std::string>& pending, std::string_view id) {
  if (pending && *pending == id) pending.reset();
}

template <class T>
bool exchange_if(T& cell, T from, T to) {
  if (cell != from) return false;
  cell = to;
  return true;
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

using recording_state::Lock;

std::optional<StartRefusal> RecordingState::try_begin_recording() {
  Lock lock(lock_);
  if (recording_maintenance_->load()) return StartRefusal::maintenance;
  bool expected = false;
  if (!is_recording_->compare_exchange_strong(expected, true)) return StartRefusal::already_recording;
  return std::nullopt;
}

bool RecordingState::try_end_recording() {
  Lock lock(lock_);
  bool expected = true;
  if (!is_recording_->compare_exchange_strong(expected, false)) return false;
  processing_ = true;
  return true;
}

bool RecordingState::try_open_undo_window(UndoSnapshot snapshot) {
  Lock lock(lock_);
  if (recording_maintenance_->load()) return false;
  undo_snapshot_ = std::move(snapshot);
  return true;
}

bool RecordingState::return_to_idle(IdleReason reason) {
  const recording_state::IdleRule rule = recording_state::idle_rule(reason);
  std::optional<BackgroundTask> timeout;
  {
    Lock lock(lock_);
    if (rule.yields && (is_recording_->load() || undo_snapshot_.has_value())) return false;
    if (rule.drops_recording) is_recording_->store(false);
    processing_ = false;
    if (rule.stream == recording_state::StreamEnd::ended ||
        (rule.stream == recording_state::StreamEnd::ended_unless_recording && !is_recording_->load())) {
      streaming_asr_ = false;
      recording_mode_ = RecordingMode::none;
    }
    if (rule.clears_stop_signal) streaming_stop_signal_.reset();
    if (rule.aborts_timeout) timeout = std::exchange(processing_timeout_task_, std::nullopt);
    if (rule.clears_buffers) reset_capture_buffers_locked();
  }
  recording_state::abort(std::move(timeout));
  return true;
}

bool RecordingState::idle_guard_cleanup(std::string_view why) {
  if (return_to_idle(IdleReason::stale_stream)) return true;
  log::info(kLogTarget, "[IdleGuard] Recording or undo active; skipping stale streaming ASR cleanup ({})", why);
  return false;
}

bool RecordingState::try_cancel_recording() {
  Lock lock(lock_);
  bool expected = true;
  return is_recording_->compare_exchange_strong(expected, false);
}

bool RecordingState::try_cancel_processing() {
  Lock lock(lock_);
  return recording_state::exchange_if(processing_, true, false);
}

Cancellation RecordingState::cancel() {
  if (try_cancel_recording()) {
    abort_session_timers();
    Lock lock(lock_);
    recording_mode_ = RecordingMode::none;
    (void)end_session_locked();
    return CancelledRecording{.trigger_source = std::exchange(last_trigger_source_, std::string()),
                              .streaming = std::exchange(streaming_asr_, false)};
  }
  if (cancel_open_answer() == AssistantAnswerClaim::delivering) return AnswerBeingDelivered{};
  if (!try_cancel_processing()) return NothingToCancel{.streaming = streaming_asr()};
  CancelledProcessing cancelled;
  {
    Lock lock(lock_);
    cancelled.streaming = std::exchange(streaming_asr_, false);
    recording_mode_ = RecordingMode::none;
  }
  abort_processing_timeout();
  cancelled.trigger_source = take_processing_trigger_source().value_or("");
  cancelled.samples = take_captured_samples();
  return cancelled;
}

bool RecordingState::try_resume_processing() {
  Lock lock(lock_);
  return recording_state::exchange_if(processing_, false, true);
}

void RecordingState::mark_processing() {
  Lock lock(lock_);
  processing_ = true;
}

void RecordingState::enter_processing(std::string trigger_source,
                                      std::optional<std::vector<std::int16_t>> samples) {
  Lock lock(lock_);
  processing_ = true;
  if (samples) captured_samples_->set(std::move(*samples));
  processing_trigger_source_ = std::move(trigger_source);
}

void RecordingState::finish_processing() {
  Lock lock(lock_);
  processing_ = false;
}

void RecordingState::set_streaming_asr(bool streaming) {
  Lock lock(lock_);
  streaming_asr_ = streaming;
}

bool RecordingState::take_streaming_asr() {
  Lock lock(lock_);
  return std::exchange(streaming_asr_, false);
}

bool RecordingState::processing() const {
  Lock lock(lock_);
  return processing_;
}

bool RecordingState::streaming_asr() const {
  Lock lock(lock_);
  return streaming_asr_;
}

void RecordingState::put_asr_task(BackgroundTask task) {
  Lock lock(lock_);
  asr_task_ = std::move(task);
}

std::optional<BackgroundTask> RecordingState::take_asr_task() {
  Lock lock(lock_);
  return std::exchange(asr_task_, std::nullopt);
}

void RecordingState::arm_recording_limit(MonotonicInstant started_at, BackgroundTask limit) {
  std::optional<BackgroundTask> replaced;
  {
    Lock lock(lock_);
    recording_started_at_ = started_at;
    replaced = std::exchange(recording_limit_task_, std::move(limit));
  }
  recording_state::abort(std::move(replaced));
}

bool RecordingState::recording_limit_armed() const {
  Lock lock(lock_);
  return recording_limit_task_.has_value();
}

void RecordingState::arm_processing_timeout(BackgroundTask timeout) {
  std::optional<BackgroundTask> replaced;
  {
    Lock lock(lock_);
    replaced = std::exchange(processing_timeout_task_, std::move(timeout));
  }
  recording_state::abort(std::move(replaced));
}

void RecordingState::abort_processing_timeout() {
  std::optional<BackgroundTask> timeout;
  {
    Lock lock(lock_);
    timeout = std::exchange(processing_timeout_task_, std::nullopt);
  }
  recording_state::abort(std::move(timeout));
}

bool RecordingState::processing_timeout_armed() const {
  Lock lock(lock_);
  return processing_timeout_task_.has_value();
}

void RecordingState::abort_session_timers() {
  std::optional<BackgroundTask> limit;
  std::optional<BackgroundTask> timeout;
  {
    Lock lock(lock_);
    limit = std::exchange(recording_limit_task_, std::nullopt);
    timeout = std::exchange(processing_timeout_task_, std::nullopt);
    recording_started_at_.reset();
  }
  recording_state::abort(std::move(limit));
  recording_state::abort(std::move(timeout));
}

void RecordingState::arm_undo_window_expiry(BackgroundTask expiry) {
  std::optional<BackgroundTask> replaced;
  {
    Lock lock(lock_);
    replaced = std::exchange(undo_window_task_, std::move(expiry));
  }
  recording_state::abort(std::move(replaced));
}

void RecordingState::abort_undo_window_expiry() {
  std::optional<BackgroundTask> expiry;
  {
    Lock lock(lock_);
    expiry = std::exchange(undo_window_task_, std::nullopt);
  }
  recording_state::abort(std::move(expiry));
}

RecordingMode RecordingState::recording_mode() const {
  Lock lock(lock_);
  return recording_mode_;
}

void RecordingState::set_recording_mode(RecordingMode mode) {
  Lock lock(lock_);
  recording_mode_ = mode;
}

std::string RecordingState::last_trigger_source() const {
  Lock lock(lock_);
  return last_trigger_source_;
}

void RecordingState::set_last_trigger_source(std::string source) {
  Lock lock(lock_);
  last_trigger_source_ = std::move(source);
}

std::string RecordingState::take_last_trigger_source() {
  Lock lock(lock_);
  return std::exchange(last_trigger_source_, std::string());
}

std::optional<std::string> RecordingState::processing_trigger_source() const {
  Lock lock(lock_);
  return processing_trigger_source_;
}

bool RecordingState::has_processing_trigger_source() const {
  Lock lock(lock_);
  return processing_trigger_source_.has_value();
}

void RecordingState::set_processing_trigger_source(std::string source) {
  Lock lock(lock_);
  processing_trigger_source_ = std::move(source);
}

std::optional<std::string> RecordingState::take_processing_trigger_source() {
  Lock lock(lock_);
  return std::exchange(processing_trigger_source_, std::nullopt);
}

std::optional<std::string> RecordingState::pending_voice_input_record_id() const {
  Lock lock(lock_);
  return pending_voice_input_record_id_;
}

bool RecordingState::has_pending_voice_input_record() const {
  Lock lock(lock_);
  return pending_voice_input_record_id_.has_value();
}

void RecordingState::set_pending_voice_input_record_id(std::string id) {
  Lock lock(lock_);
  pending_voice_input_record_id_ = std::move(id);
}

std::optional<std::string> RecordingState::take_pending_voice_input_record_id() {
  Lock lock(lock_);
  return std::exchange(pending_voice_input_record_id_, std::nullopt);
}

std::optional<std::string> RecordingState::pending_assistant_record_id() const {
  Lock lock(lock_);
  return pending_assistant_record_id_;
}

bool RecordingState::has_pending_assistant_record() const {
  Lock lock(lock_);
  return pending_assistant_record_id_.has_value();
}

void RecordingState::set_pending_assistant_record_id(std::string id) {
  Lock lock(lock_);
  pending_assistant_record_id_ = std::move(id);
}

std::optional<std::string> RecordingState::take_pending_assistant_record_id() {
  Lock lock(lock_);
  return std::exchange(pending_assistant_record_id_, std::nullopt);
}

void RecordingState::forget_pending_voice_input_record(std::string_view id) {
  Lock lock(lock_);
  recording_state::forget_if(pending_voice_input_record_id_, id);
}

void RecordingState::forget_pending_assistant_record(std::string_view id) {
  Lock lock(lock_);
  recording_state::forget_if(pending_assistant_record_id_, id);
}

bool RecordingState::undo_window_open() const {
  Lock lock(lock_);
  return undo_snapshot_.has_value();
}

std::optional<UndoSnapshot> RecordingState::undo_snapshot() const {
  Lock lock(lock_);
  return undo_snapshot_;
}

std::optional<UndoSnapshot> RecordingState::take_undo_snapshot() {
  Lock lock(lock_);
  return std::exchange(undo_snapshot_, std::nullopt);
}

void RecordingState::begin_session(std::shared_ptr<VoiceInputSession> session) {
  Lock lock(lock_);
  voice_input_session_ = std::move(session);
}

std::shared_ptr<VoiceInputSession> RecordingState::end_session() {
  Lock lock(lock_);
  return end_session_locked();
}

std::shared_ptr<VoiceInputSession> RecordingState::end_session_locked() {
  std::shared_ptr<VoiceInputSession> session = std::exchange(voice_input_session_, nullptr);
  if (session) recording_focus_ = session->focus ? std::make_shared<const input::FocusInfo>(*session->focus) : nullptr;
  return session;
}

void RecordingState::drop_session() {
  Lock lock(lock_);
  voice_input_session_.reset();
}

std::shared_ptr<VoiceInputSession> RecordingState::session() const {
  Lock lock(lock_);
  return voice_input_session_;
}

std::optional<input::FocusInfo> RecordingState::recording_focus() const {
  FocusInfoHandle focus = recording_focus_handle();
  if (!focus) return std::nullopt;
  return *focus;
}

FocusInfoHandle RecordingState::recording_focus_handle() const {
  Lock lock(lock_);
  return recording_focus_;
}

void RecordingState::set_recording_focus(FocusInfoHandle focus) {
  Lock lock(lock_);
  recording_focus_ = std::move(focus);
}

void RecordingState::put_stream_stop_signal(core::runtime::OneshotSender<StreamStopSignal> stop) {
  Lock lock(lock_);
  streaming_stop_signal_ = std::move(stop);
}

std::optional<core::runtime::OneshotSender<StreamStopSignal>> RecordingState::take_stream_stop_signal() {
  Lock lock(lock_);
  return std::exchange(streaming_stop_signal_, std::nullopt);
}

void RecordingState::open_assistant_answer() {
  Lock lock(lock_);
  assistant_answer_claim_ = AssistantAnswerClaim::open;
}

bool RecordingState::try_claim_answer_delivery() {
  Lock lock(lock_);
  return recording_state::exchange_if(assistant_answer_claim_, AssistantAnswerClaim::open,
                                      AssistantAnswerClaim::delivering);
}

AssistantAnswerClaim RecordingState::cancel_open_answer() {
  Lock lock(lock_);
  const AssistantAnswerClaim found = assistant_answer_claim_;
  if (found == AssistantAnswerClaim::open) assistant_answer_claim_ = AssistantAnswerClaim::cancelled;
  return found;
}

AssistantAnswerClaim RecordingState::assistant_answer_claim() const {
  Lock lock(lock_);
  return assistant_answer_claim_;
}

void RecordingState::reset_capture_buffers() {
  Lock lock(lock_);
  reset_capture_buffers_locked();
}

void RecordingState::reset_capture_buffers_locked() {
  captured_samples_->with([](std::vector<std::int16_t>& samples) { std::vector<std::int16_t>().swap(samples); });
  processing_trigger_source_.reset();
}

std::optional<std::uint64_t> RecordingState::debounce_start_request(MonotonicInstant now) {
  Lock lock(lock_);
  return recording_state::debounce(last_start_request_, now);
}

std::optional<std::uint64_t> RecordingState::debounce_stop_request(MonotonicInstant now) {
  Lock lock(lock_);
  return recording_state::debounce(last_stop_request_, now);
}

void RecordingState::forget_start_request() {
  Lock lock(lock_);
  last_start_request_.reset();
}

history::MaintenanceAdmission RecordingState::begin_recording_maintenance() const {
  Lock lock(lock_);
  bool expected = false;
  if (!recording_maintenance_->compare_exchange_strong(expected, true))
    return std::unexpected(history::MaintenanceRefusal::already_active);
  if (is_recording_->load() || processing_ || history_jobs_in_flight_->load() != 0 || undo_snapshot_.has_value()) {
    recording_maintenance_->store(false);
    return std::unexpected(history::MaintenanceRefusal::busy);
  }
  return history::RecordingMaintenanceGuard(recording_maintenance_);
}

}  // namespace orvane::recording
