#pragma once
// The recording session's shared state: the flags, timers, tasks and buffers
// of the recording under way and of the one being processed. Built once at
// start-up, before the dictation and the recording session that share it;
// the gateway, the session tasks, the dictation that takes a stopped
// recording, and the application's triggers and commands reach it through
// the handle they were given. Every cell is a shared pointer, so that what
// the state hands out (the maintenance guard, a history-job claim, the
// recording flag) stays valid after the state is gone; the pointers never
// change after construction, only the cells' contents do.
//
// Lock order: only the transition lock is held while other cells are tested
// and set; it is taken after the configuration operation lock.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/app_config.h"
#include "config/state/shared_cells.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/task_handle.h"
#include "history/activity_claim.h"
#include "history/maintenance_admission.h"
#include "input/focus_info.h"
#include "recording/session_types.h"

namespace orvane::recording {

class VoiceInputLatency;

// The message that tells the streaming recognition task to finish: the
// stopped recording's trigger source, "cancel" or "error_cleanup", and the
// stop's latency tracker (none for assistant sources and cancels).
struct StreamStopSignal {
  std::string reason;
  std::shared_ptr<VoiceInputLatency> latency;
};

using FocusInfoHandle = std::shared_ptr<const input::FocusInfo>;
using BackgroundTask = core::runtime::TaskHandle<void>;

// A cancelled voice input kept during its undo window.
struct UndoSnapshot {
  config::AppConfig config;            // the live configuration when it was cancelled
  std::vector<std::int16_t> samples;   // as recorded
  std::string trigger_source;          // a TriggerSource text
  FocusInfoHandle focus;               // `recording_focus` at that moment, may be null
};

// Who has the voice assistant's answer: an Escape cancels it before its
// delivery starts, or the delivery has it and the Escape changes nothing, so
// the record always tells what reached the field.
enum class AssistantAnswerClaim { open, delivering, cancelled };

// A start or stop request this soon (ms) after the last one is ignored.
inline constexpr std::uint64_t kDebounceMs = 300;

// Why a recording could not start (RecordingState::try_begin_recording).
enum class StartRefusal { maintenance, already_recording };

// What a cancel (RecordingState::cancel) claimed, with what it took from the
// session for the clean-up that the claim's owner runs.
struct CancelledRecording {
  std::string trigger_source;  // the recording's, empty when a stop took it
  bool streaming = false;      // the recording fed a streaming recogniser
};
struct CancelledProcessing {
  std::string trigger_source;          // the processed recording's, empty when none
  bool streaming = false;
  std::vector<std::int16_t> samples;   // the processed audio
};
// The assistant's answer is being delivered: the cancel changes nothing.
struct AnswerBeingDelivered {};
struct NothingToCancel {
  bool streaming = false;
};
using Cancellation = std::variant<CancelledRecording, CancelledProcessing, AnswerBeingDelivered, NothingToCancel>;

// Why a session goes back to idle. Each reason's row (recording_state.cpp)
// says what it clears, and whether a newer recording or an open undo window
// keeps the session instead.
enum class IdleReason {
  start_failed,        // the capture could not start
  stream_lost,         // the stop found no streaming task to signal
  stop_failed,         // the stop could not reach its recogniser
  short_recording,     // a batch recording too short to keep
  processing_timeout,  // recognition outlived its time limit
  recognition_failed,  // the batch pipeline failed
  run_failed,          // a dictation or assistant run ended without a result
  stream_finished,     // the streaming recognition task ended
  result_handled,      // the result (or its lack) reached the screen
  stale_stream,        // the idle guard found a session nobody will end
};

// The recording under way and the one being processed. Its cells are
// private: every change goes through a method named for the step of the
// life cycle it takes. The decisions that must see several cells at once
// (start, stop, the undo window, the idle guard, history maintenance) take
// the transition lock; the other methods touch one cell under its own mutex.
class RecordingState {
 public:
  // Idle -> recording, unless history maintenance holds the session or a
  // recording is already under way.
  std::optional<StartRefusal> try_begin_recording();
  // Recording -> processing; false when nothing was recording.
  bool try_end_recording();
  // Keeps a cancelled voice input for its undo window; false (and the
  // snapshot dropped) once history maintenance has been admitted.
  bool try_open_undo_window(UndoSnapshot snapshot);
  // Back to idle for `reason`: false, with nothing changed, when the reason
  // yields and a newer recording or an open undo window owns the session.
  bool return_to_idle(IdleReason reason);
  // Returns a stale streaming session to idle unless a recording or an undo
  // window owns the overlay; true when it reset. `why` is logged.
  bool idle_guard_cleanup(std::string_view why);
  // A cancel: claims the recording, else (unless the assistant's answer is
  // being delivered, and closing an open answer) the processing. The claim
  // stops the session's timers, ends its recording mode and streaming, and
  // takes what the clean-up needs: the session and trigger of a recording,
  // the trigger and audio of a processing.
  Cancellation cancel();
  // The cancel's claims of the recording and processing flags: the one that
  // turned a flag off owns the clean-up.
  bool try_cancel_recording();
  bool try_cancel_processing();
  // An undo resumes the cancelled input: false when something else processes.
  bool try_resume_processing();
  // Capture has stopped (the stop is under way, or the start failed).
  void release_recording() { is_recording_->store(false); }
  // A stop whose audio goes on to recognition.
  void mark_processing();
  // The stopped recording is processed for `trigger_source`, with the audio
  // that a retry or a timeout record may need (none when the stop keeps none).
  void enter_processing(std::string trigger_source, std::optional<std::vector<std::int16_t>> samples = std::nullopt);
  void finish_processing();
  void set_streaming_asr(bool streaming);
  // Turns streaming off, telling whether it was on.
  bool take_streaming_asr();

  bool recording() const { return is_recording_->load(); }
  bool processing() const;
  bool streaming_asr() const;
  // The recording flag for the layers below that are handed it at start-up.
  std::shared_ptr<const config::Flag> recording_flag() const { return is_recording_; }

  // The session's tasks. The last recording's recognition task is taken to
  // stop it, or taken and dropped to let it finish on its own; a task stored
  // in place of another releases that one without stopping it. Arming a
  // timer aborts the one it replaces.
  void put_asr_task(BackgroundTask task);
  std::optional<BackgroundTask> take_asr_task();
  // The 300 s auto-stop of the recording that started at `started_at`.
  void arm_recording_limit(MonotonicInstant started_at, BackgroundTask limit);
  bool recording_limit_armed() const;
  void arm_processing_timeout(BackgroundTask timeout);
  void abort_processing_timeout();
  bool processing_timeout_armed() const;
  // Aborts the auto-stop and the processing timeout, then forgets the start instant.
  void abort_session_timers();
  void arm_undo_window_expiry(BackgroundTask expiry);
  void abort_undo_window_expiry();

  // The mode of the recording under way (none while idle).
  RecordingMode recording_mode() const;
  void set_recording_mode(RecordingMode mode);

  // The trigger of the recording being started: "unknown" before any, empty
  // once a stop or a cancel has taken it.
  std::string last_trigger_source() const;
  void set_last_trigger_source(std::string source);
  std::string take_last_trigger_source();

  // The trigger of the recording being processed.
  std::optional<std::string> processing_trigger_source() const;
  bool has_processing_trigger_source() const;
  void set_processing_trigger_source(std::string source);
  std::optional<std::string> take_processing_trigger_source();

  // The audio of the recording being processed (16-bit mono at 48 kHz).
  std::vector<std::int16_t> captured_samples() const { return captured_samples_->get(); }
  std::size_t captured_sample_count() const {
    return captured_samples_->with([](const std::vector<std::int16_t>& samples) { return samples.size(); });
  }
  void set_captured_samples(std::vector<std::int16_t> samples) { captured_samples_->set(std::move(samples)); }
  std::vector<std::int16_t> take_captured_samples() { return captured_samples_->exchange({}); }
  // The buffer itself, for the streaming session that appends every chunk to it.
  std::shared_ptr<config::Locked<std::vector<std::int16_t>>> captured_samples_sink() const { return captured_samples_; }

  // The history records a running voice input or assistant run will finish.
  std::optional<std::string> pending_voice_input_record_id() const;
  bool has_pending_voice_input_record() const;
  void set_pending_voice_input_record_id(std::string id);
  std::optional<std::string> take_pending_voice_input_record_id();
  std::optional<std::string> pending_assistant_record_id() const;
  bool has_pending_assistant_record() const;
  void set_pending_assistant_record_id(std::string id);
  std::optional<std::string> take_pending_assistant_record_id();
  // Forget the pending record only while it is still `id`: a newer one stays.
  void forget_pending_voice_input_record(std::string_view id);
  void forget_pending_assistant_record(std::string_view id);

  // The cancelled voice input of an open undo window (try_open_undo_window).
  bool undo_window_open() const;
  std::optional<UndoSnapshot> undo_snapshot() const;
  std::optional<UndoSnapshot> take_undo_snapshot();

  // The running recording's session, from its admission to its stop or
  // cancel; ending it keeps the window that had focus as the recording's.
  void begin_session(std::shared_ptr<VoiceInputSession> session);
  std::shared_ptr<VoiceInputSession> end_session();
  void drop_session();
  std::shared_ptr<VoiceInputSession> session() const;

  // The window that had focus when the last recording ran, for its history
  // record and the assistant's answer; none before any.
  std::optional<input::FocusInfo> recording_focus() const;
  FocusInfoHandle recording_focus_handle() const;
  void set_recording_focus(FocusInfoHandle focus);
  void clear_recording_focus() { set_recording_focus(nullptr); }

  // The streaming recognition task's stop: stored when it starts, taken by
  // whoever stops it first.
  void put_stream_stop_signal(core::runtime::OneshotSender<StreamStopSignal> stop);
  std::optional<core::runtime::OneshotSender<StreamStopSignal>> take_stream_stop_signal();

  // The voice assistant's answer: a run opens it; its delivery holds it
  // unless a cancel came first, and opens it again when it ends.
  void open_assistant_answer();
  bool try_claim_answer_delivery();
  // Cancels an open answer; the claim found (open when this cancelled it).
  AssistantAnswerClaim cancel_open_answer();
  AssistantAnswerClaim assistant_answer_claim() const;

  // A history write under way: history maintenance waits while any is out.
  // The claim shares the counter, so it may outlive the state.
  std::unique_ptr<history::ActivityClaim> claim_history_job() const {
    return std::make_unique<history::ActivityClaim>(history_jobs_in_flight_);
  }
  std::uint64_t history_jobs_in_flight() const { return history_jobs_in_flight_->load(); }

  // Empties `captured_samples` (releasing its memory), then `processing_trigger_source`.
  void reset_capture_buffers();

  // Grants history maintenance only while nothing records, processes,
  // commits history or waits in an undo window; new recordings are refused
  // while the guard lives.
  history::MaintenanceAdmission begin_recording_maintenance() const;
  bool recording_maintenance_active() const { return recording_maintenance_->load(); }

  // The debounce of start and stop requests: the milliseconds since the
  // previous attempt when `now` falls inside its window; otherwise `now`
  // becomes the previous attempt.
  std::optional<std::uint64_t> debounce_start_request(MonotonicInstant now);
  std::optional<std::uint64_t> debounce_stop_request(MonotonicInstant now);
  // An accepted stop lets the next start through at once.
  void forget_start_request();

 private:
  void reset_capture_buffers_locked();
  std::shared_ptr<VoiceInputSession> end_session_locked();

  mutable std::mutex lock_;
  // Shared with what the state hands out; set under `lock_`, read anywhere.
  std::shared_ptr<config::Flag> is_recording_ = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Flag> recording_maintenance_ = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Counter> history_jobs_in_flight_ = std::make_shared<config::Counter>(0);
  std::shared_ptr<config::Locked<std::vector<std::int16_t>>> captured_samples_ =
      std::make_shared<config::Locked<std::vector<std::int16_t>>>();
  // Under `lock_`.
  bool processing_ = false;
  bool streaming_asr_ = false;
  RecordingMode recording_mode_ = RecordingMode::none;
  std::string last_trigger_source_ = "unknown";
  std::optional<std::string> processing_trigger_source_;
  std::optional<std::string> pending_voice_input_record_id_;
  std::optional<std::string> pending_assistant_record_id_;
  std::optional<UndoSnapshot> undo_snapshot_;
  FocusInfoHandle recording_focus_;
  std::shared_ptr<VoiceInputSession> voice_input_session_;
  std::optional<core::runtime::OneshotSender<StreamStopSignal>> streaming_stop_signal_;
  AssistantAnswerClaim assistant_answer_claim_ = AssistantAnswerClaim::open;
  std::optional<BackgroundTask> asr_task_;
  std::optional<MonotonicInstant> recording_started_at_;
  std::optional<BackgroundTask> recording_limit_task_;
  std::optional<BackgroundTask> processing_timeout_task_;
  std::optional<BackgroundTask> undo_window_task_;
  std::optional<MonotonicInstant> last_start_request_;
  std::optional<MonotonicInstant> last_stop_request_;
};

}  // namespace orvane::recording
