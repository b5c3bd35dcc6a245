#include "state/app_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "config/dictionary/user_dictionary.h"
#include "core/runtime/awaitable_flag.h"
#include "log/log.h"
#include "state/model_download_cell.h"

namespace orvane::state {

namespace {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::state";

// The registered state; set once at start-up, read from any thread.
std::mutex registry_mutex;
std::shared_ptr<AppState> registered_state;

template <class Cell, class... Args>
std::shared_ptr<Cell> cell(Args&&... initial) {
  return std::make_shared<Cell>(std::forward<Args>(initial)...);
}

}  // namespace

std::string_view recording_mode_name(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::none:
      return "None";
    case RecordingMode::press_hold:
      return "PressHold";
    case RecordingMode::toggle:
      return "Toggle";
  }
  return "None";
}

std::shared_ptr<AppState> new_app_state(const AppStateServices& services) {
  std::vector<config::DictionaryEntry> dictionary;
  if (auto loaded = config::load_user_dictionary()) {
    dictionary = std::move(*loaded);
  } else {
    log::warn(kLogTarget, "Failed to load dictionary from disk: {}", loaded.error());
  }
  SkillList skills = services.list_skills ? services.list_skills() : SkillList{};
  auto model_download = std::make_shared<ModelDownloadCell>();

  auto state = std::make_shared<AppState>();
  state->audio_thread = cell<config::Slot<std::shared_ptr<audio::AudioThread>>>();
  state->config = cell<config::Locked<config::AppConfig>>(config::default_app_config());
  state->auth_token = cell<account::SessionToken>();
  state->dictionary = cell<config::Locked<std::vector<config::DictionaryEntry>>>(std::move(dictionary));
  state->skills = cell<config::Locked<SkillList>>(std::move(skills));
  state->is_recording = cell<config::Flag>(false);
  state->is_processing = cell<config::Flag>(false);
  state->recording_maintenance = cell<config::Flag>(false);
  state->history_jobs_in_flight = cell<config::Counter>(0);
  state->recording_transition_lock = cell<std::mutex>();
  state->asr_task = cell<config::Slot<BackgroundTask>>();
  state->keyboard_monitor = cell<config::Slot<std::shared_ptr<input::KeyboardMonitor>>>();
  if (services.make_model_manager) state->model_manager = services.make_model_manager(model_download);
  state->model_download = std::move(model_download);
  state->recording_mode = cell<config::Locked<RecordingMode>>(RecordingMode::none);
  state->recording_started_at = cell<config::Slot<MonotonicInstant>>();
  state->recording_limit_task = cell<config::Slot<BackgroundTask>>();
  state->processing_timeout_task = cell<config::Slot<BackgroundTask>>();
  state->voice_input_latency = cell<config::Slot<std::shared_ptr<recording::VoiceInputLatency>>>();
  state->recording_focus = cell<config::Slot<FocusInfoHandle>>();
  state->voice_input_session = cell<config::Slot<std::shared_ptr<recording::VoiceInputSession>>>();
  state->last_start_request = cell<config::Slot<MonotonicInstant>>();
  state->last_stop_request = cell<config::Slot<MonotonicInstant>>();
  state->mouse_monitor_running = cell<config::Flag>(false);
  state->last_trigger_source = cell<config::Locked<std::string>>(std::string("unknown"));
  state->injecting_text = cell<config::Flag>(false);
  state->streaming_stop_signal = cell<config::Slot<core::runtime::OneshotSender<StreamStopSignal>>>();
  state->is_streaming_asr = cell<config::Flag>(false);
  state->agent_cancel_flag = cell<core::runtime::AwaitableFlag>(false);
  state->agent_running = cell<config::Flag>(false);
  state->pending_assistant_record_id = cell<config::Slot<std::string>>();
  state->pending_voice_input_record_id = cell<config::Slot<std::string>>();
  state->active_learning_runs = cell<config::Locked<std::set<std::string>>>();
  state->captured_samples = cell<config::Locked<std::vector<std::int16_t>>>();
  state->processing_trigger_source = cell<config::Slot<std::string>>();
  state->undo_snapshot = cell<config::Slot<UndoSnapshot>>();
  state->undo_window_task = cell<config::Slot<BackgroundTask>>();
  return state;
}

void manage_app_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(registry_mutex);
  registered_state = std::move(state);
}

std::shared_ptr<AppState> try_app_state() {
  std::lock_guard lock(registry_mutex);
  return registered_state;
}

AppState& managed_app_state() {
  std::shared_ptr<AppState> state = try_app_state();
  if (!state) {
    std::fprintf(stderr, "state() called before manage() for orvane::state::AppState\n");
    std::abort();
  }
  return *state;  // registered states live until the process ends
}

config::AppConfig current_app_config(const AppState& state) { return state.config->get(); }

std::expected<RecordingMaintenanceGuard, MaintenanceRefusal> begin_recording_maintenance(const AppState& state) {
  std::lock_guard lock(*state.recording_transition_lock);
  bool expected = false;
  if (!state.recording_maintenance->compare_exchange_strong(expected, true))
    return std::unexpected(MaintenanceRefusal::already_active);
  if (state.is_recording->load() || state.is_processing->load() || state.history_jobs_in_flight->load() != 0 ||
      state.undo_snapshot->has_value()) {
    state.recording_maintenance->store(false);
    return std::unexpected(MaintenanceRefusal::busy);
  }
  return RecordingMaintenanceGuard(state.recording_maintenance);
}

}  // namespace orvane::state
