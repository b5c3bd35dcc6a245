#pragma once
// AppState: the one runtime state of the native side, built once at start-up
// and shared by command handlers, background tasks and hook threads. Every
// field is a shared pointer to a cell of its own, so a task can keep one field
// alive after letting go of the state; the pointers never change after
// construction, only the cells' contents do. It sits above the configuration
// library, whose store sees only the live configuration cell
// (config/store/live_config.h).
//
// Lock order: the process-wide configuration operation lock
// (config/store/config_operation_lock.h) before `config`; `config` is held
// only to copy out or swap in, never while config.json is written. Only
// `recording_transition_lock` is held while other cells are tested and set.
//
// Values owned by later subsystems (the audio thread, the keyboard monitor,
// the local-model manager, skills, focus and latency records) are held as
// shared pointers to types those subsystems define.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account/session_token.h"
#include "config/app_config.h"
#include "config/dictionary/dictionary_entry.h"
#include "config/state/shared_cells.h"
#include "config/store/live_config.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/task_handle.h"

namespace orvane::audio {
class AudioThread;
}
namespace orvane::core::runtime {
class AwaitableFlag;  // core/runtime/awaitable_flag.h
}
namespace orvane::input {
class KeyboardMonitor;
struct FocusInfo;
}  // namespace orvane::input
namespace orvane::asr::local {
struct LocalModelState;
}
namespace orvane::recording {
class VoiceInputLatency;
struct VoiceInputSession;
}  // namespace orvane::recording
namespace orvane::skills {
struct SkillEntry;
}

namespace orvane::state {

struct ModelDownloadCell;  // state/model_download_cell.h

enum class RecordingMode { none, press_hold, toggle };
// "None", "PressHold", "Toggle": the names the recording-mode query returns.
std::string_view recording_mode_name(RecordingMode mode);

// The message that tells the streaming recognition task to finish: the
// stopped recording's trigger source, "cancel" or "error_cleanup", and the
// stop's latency tracker (none for assistant sources and cancels).
struct StreamStopSignal {
  std::string reason;
  std::shared_ptr<recording::VoiceInputLatency> latency;
};

using FocusInfoHandle = std::shared_ptr<const input::FocusInfo>;
using SkillList = std::vector<std::shared_ptr<const skills::SkillEntry>>;
using BackgroundTask = core::runtime::TaskHandle<void>;
using MonotonicInstant = std::chrono::steady_clock::time_point;

// A cancelled voice input kept during its undo window.
struct UndoSnapshot {
  config::AppConfig config;                    // the live configuration when it was cancelled
  std::vector<std::int16_t> samples;   // as recorded
  std::string trigger_source;          // a TriggerSource text
  FocusInfoHandle focus;               // `recording_focus` at that moment, may be null
};

struct AppState {
  std::shared_ptr<config::Slot<std::shared_ptr<audio::AudioThread>>> audio_thread;
  std::shared_ptr<config::LiveConfig> config;
  std::shared_ptr<account::SessionToken> auth_token;  // the session's login token, owned by the account
  std::shared_ptr<config::Locked<std::vector<config::DictionaryEntry>>> dictionary;
  std::shared_ptr<config::Locked<SkillList>> skills;
  std::shared_ptr<config::Flag> is_recording;
  std::shared_ptr<config::Flag> is_processing;
  std::shared_ptr<config::Flag> recording_maintenance;
  std::shared_ptr<config::Counter> history_jobs_in_flight;
  std::shared_ptr<std::mutex> recording_transition_lock;
  std::shared_ptr<config::Slot<BackgroundTask>> asr_task;
  std::shared_ptr<config::Slot<std::shared_ptr<input::KeyboardMonitor>>> keyboard_monitor;  // dropping it stops the monitor
  std::shared_ptr<asr::local::LocalModelState> model_manager;  // the local recogniser's models and caches
  std::shared_ptr<ModelDownloadCell> model_download;
  std::shared_ptr<config::Locked<RecordingMode>> recording_mode;
  std::shared_ptr<config::Slot<MonotonicInstant>> recording_started_at;
  std::shared_ptr<config::Slot<BackgroundTask>> recording_limit_task;  // the 300 s auto-stop
  std::shared_ptr<config::Slot<BackgroundTask>> processing_timeout_task;
  std::shared_ptr<config::Slot<std::shared_ptr<recording::VoiceInputLatency>>> voice_input_latency;
  std::shared_ptr<config::Slot<FocusInfoHandle>> recording_focus;
  std::shared_ptr<config::Slot<std::shared_ptr<recording::VoiceInputSession>>> voice_input_session;  // the running recording
  std::shared_ptr<config::Slot<MonotonicInstant>> last_start_request;  // 300 ms debounce
  std::shared_ptr<config::Slot<MonotonicInstant>> last_stop_request;   // 300 ms debounce
  std::shared_ptr<config::Flag> mouse_monitor_running;
  std::shared_ptr<config::Locked<std::string>> last_trigger_source;  // "unknown" before any recording
  std::shared_ptr<config::Flag> injecting_text;                       // ESC is ignored while set
  std::shared_ptr<config::Slot<core::runtime::OneshotSender<StreamStopSignal>>> streaming_stop_signal;
  std::shared_ptr<config::Flag> is_streaming_asr;
  // Set by a cancel request; a running agent run waits on it beside its model call and tools.
  std::shared_ptr<core::runtime::AwaitableFlag> agent_cancel_flag;
  std::shared_ptr<config::Flag> agent_running;  // a voice-assistant agent run is under way
  std::shared_ptr<config::Slot<std::string>> pending_assistant_record_id;
  std::shared_ptr<config::Slot<std::string>> pending_voice_input_record_id;
  std::shared_ptr<config::Locked<std::set<std::string>>> active_learning_runs;
  std::shared_ptr<config::Locked<std::vector<std::int16_t>>> captured_samples;
  std::shared_ptr<config::Slot<std::string>> processing_trigger_source;
  std::shared_ptr<config::Slot<UndoSnapshot>> undo_snapshot;
  std::shared_ptr<config::Slot<BackgroundTask>> undo_window_task;
};

// What construction takes from subsystems built after this one; an unset
// member leaves its field empty (tests, or a build without that subsystem).
struct AppStateServices {
  std::function<SkillList()> list_skills;
  std::function<std::shared_ptr<asr::local::LocalModelState>(std::shared_ptr<ModelDownloadCell>)> make_model_manager;
};

// Builds the state with the default configuration and the user dictionary
// read from disk (an unreadable dictionary is logged and left empty).
std::shared_ptr<AppState> new_app_state(const AppStateServices& services = {});

// The registered state. Registration happens once, at start-up; code that may
// run earlier uses try_app_state and treats null as "nothing to do".
void manage_app_state(std::shared_ptr<AppState> state);
std::shared_ptr<AppState> try_app_state();
// Aborts with "state() called before manage() for ..." before registration.
AppState& managed_app_state();

// A deep copy of the live configuration, taken under its mutex.
config::AppConfig current_app_config(const AppState& state);

// History maintenance admission: while a guard lives, new recordings are
// refused. Releasing the guard clears `recording_maintenance`.
class RecordingMaintenanceGuard {
 public:
  explicit RecordingMaintenanceGuard(std::shared_ptr<config::Flag> flag) : flag_(std::move(flag)) {}
  RecordingMaintenanceGuard(RecordingMaintenanceGuard&&) noexcept = default;
  RecordingMaintenanceGuard& operator=(RecordingMaintenanceGuard&&) noexcept = delete;
  ~RecordingMaintenanceGuard() {
    if (flag_) flag_->store(false);
  }

 private:
  std::shared_ptr<config::Flag> flag_;
};

enum class MaintenanceRefusal { already_active, busy };

std::expected<RecordingMaintenanceGuard, MaintenanceRefusal> begin_recording_maintenance(const AppState& state);

}  // namespace orvane::state
