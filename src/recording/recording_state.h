#pragma once
// The recording session's shared state: the flags, timers, tasks and buffers
// of the recording under way and of the one being processed. Built once at
// start-up, before the dictation and the recording session that share it;
// the gateway, the session tasks, the dictation that takes a stopped
// recording, and the application's triggers and commands reach it through
// the handle they were given. Every field is a shared pointer to a cell of
// its own, so a task can keep one field alive after letting go of the rest;
// the pointers never change after construction, only the cells' contents do.
//
// Lock order: only `recording_transition_lock` is held while other cells are
// tested and set; it is taken after the configuration operation lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/state/shared_cells.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/task_handle.h"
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

struct RecordingState {
  std::shared_ptr<config::Flag> is_recording = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Flag> is_processing = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Flag> recording_maintenance = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Counter> history_jobs_in_flight = std::make_shared<config::Counter>(0);
  std::shared_ptr<std::mutex> recording_transition_lock = std::make_shared<std::mutex>();
  std::shared_ptr<config::Slot<BackgroundTask>> asr_task = std::make_shared<config::Slot<BackgroundTask>>();
  std::shared_ptr<config::Locked<RecordingMode>> recording_mode =
      std::make_shared<config::Locked<RecordingMode>>(RecordingMode::none);
  std::shared_ptr<config::Slot<MonotonicInstant>> recording_started_at =
      std::make_shared<config::Slot<MonotonicInstant>>();
  std::shared_ptr<config::Slot<BackgroundTask>> recording_limit_task =  // the 300 s auto-stop
      std::make_shared<config::Slot<BackgroundTask>>();
  std::shared_ptr<config::Slot<BackgroundTask>> processing_timeout_task =
      std::make_shared<config::Slot<BackgroundTask>>();
  std::shared_ptr<config::Slot<FocusInfoHandle>> recording_focus = std::make_shared<config::Slot<FocusInfoHandle>>();
  std::shared_ptr<config::Slot<std::shared_ptr<VoiceInputSession>>> voice_input_session =  // the running recording
      std::make_shared<config::Slot<std::shared_ptr<VoiceInputSession>>>();
  std::shared_ptr<config::Slot<MonotonicInstant>> last_start_request =  // 300 ms debounce
      std::make_shared<config::Slot<MonotonicInstant>>();
  std::shared_ptr<config::Slot<MonotonicInstant>> last_stop_request =  // 300 ms debounce
      std::make_shared<config::Slot<MonotonicInstant>>();
  std::shared_ptr<config::Locked<std::string>> last_trigger_source =  // "unknown" before any recording
      std::make_shared<config::Locked<std::string>>(std::string("unknown"));
  std::shared_ptr<config::Slot<core::runtime::OneshotSender<StreamStopSignal>>> streaming_stop_signal =
      std::make_shared<config::Slot<core::runtime::OneshotSender<StreamStopSignal>>>();
  std::shared_ptr<config::Flag> is_streaming_asr = std::make_shared<config::Flag>(false);
  std::shared_ptr<config::Slot<std::string>> pending_assistant_record_id = std::make_shared<config::Slot<std::string>>();
  std::shared_ptr<std::atomic<AssistantAnswerClaim>> assistant_answer_claim =
      std::make_shared<std::atomic<AssistantAnswerClaim>>(AssistantAnswerClaim::open);
  std::shared_ptr<config::Slot<std::string>> pending_voice_input_record_id =
      std::make_shared<config::Slot<std::string>>();
  std::shared_ptr<config::Locked<std::vector<std::int16_t>>> captured_samples =
      std::make_shared<config::Locked<std::vector<std::int16_t>>>();
  std::shared_ptr<config::Slot<std::string>> processing_trigger_source = std::make_shared<config::Slot<std::string>>();
  std::shared_ptr<config::Slot<UndoSnapshot>> undo_snapshot = std::make_shared<config::Slot<UndoSnapshot>>();
  std::shared_ptr<config::Slot<BackgroundTask>> undo_window_task = std::make_shared<config::Slot<BackgroundTask>>();
};

// Grants history maintenance only while nothing records, processes, commits
// history or waits in an undo window.
history::MaintenanceAdmission begin_recording_maintenance(const RecordingState& state);

}  // namespace orvane::recording
