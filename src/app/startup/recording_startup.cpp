#include "app/startup/recording_startup.h"

#include "agent/screenshot_slot.h"
#include "agent_records/events.h"
#include "agent_records/log_target.h"
#include "ai/provider_resolution.h"
#include "ai/providers/provider_registry.h"
#include "app/dictation/dictation_runtime.h"
#include "app/dictation/member_correction_context.h"
#include "total_recall/learning/outgoing_text.h"
#include "app/startup/audio_startup.h"
#include "app/startup/input_startup.h"
#include "app/windows/shell_recording_ui.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/model_files.h"
#include "chat/approvals.h"
#include "core/config_dir.h"
#include "core/runtime/awaitable_flag.h"
#include "log/log.h"
#include "net/warmup.h"
#include "recording/gateway/start_gateway.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "skills/skills_cache.h"
#include "state/app_state.h"

namespace orvane::app {

namespace {

// What the subsystems answer for a recording.
class ShellRecordingNeighbours final : public recording::RecordingNeighbours {
 public:
  ShellRecordingNeighbours(AppHandle& app, const SharedStates& states, recording::RecordingUi& ui)
      : app_(app), state_(states.app), dictation_(states.dictation), skills_(states.skills), ui_(ui) {}

  // The input system is registered after this one; both live as long as the application.
  std::optional<input::FocusInfo> capture_focus() override {
    auto input = app_.states.input.get();
    return input ? input->desktop().foreground_window().capture() : std::nullopt;
  }
  void reset_trigger_state() override {
    if (auto input = app_.states.input.get()) input->reset_trigger_state();
  }
  std::optional<std::string> enabled_correction_provider(const config::AppConfig& config) override {
    return ai::enabled_correction_provider(config);
  }
  // The gateway accepts exactly what the result handler can run.
  // While the start-up still reads the stored session, the account's models
  // count as there: the run waits for the session (assistant_dispatch) and
  // tells the user when none came back.
  bool input_assistant_available(const config::AppConfig& config) override {
    std::optional<std::string> token = recording::current_auth_token_opt(*state_);
    if (!token && state_->auth_token->restoring()) token = std::string("session being restored");
    return ai::resolve_assistant_request_settings(config, token).has_value();
  }
  // Opens the connection of the correction the recording will need while
  // the user speaks; the account provider's service needs none.
  void start_ai_connection_warmup(const config::AppConfig& config) override {
    const auto provider = ai::enabled_correction_provider(config);
    const auto endpoint = ai::correction_provider_endpoint(config);
    const ai::LanguageModelProvider* entry = provider ? ai::find_language_model_provider(*provider) : nullptr;
    if (!provider || (entry && entry->member_service) || !endpoint) return;
    app_.runtime.spawn(net::warm_up_ai_connection(*endpoint, ai::correction_client_id(config, *provider)));
  }
  bool local_model_present() override {
    return asr::local::local_model_file_path(asr::local::models_root_dir(), asr::local::kDefaultModelType)
        .has_value();
  }
  std::vector<std::string> dictionary_hotwords() override {
    return total_recall::learning::outgoing_dictionary_hotwords();
  }
  std::optional<recording::CorrectionContext> build_correction_context(const config::AppConfig& config,
                                                                       std::string_view trigger_source) override {
    return app::build_correction_context(config, skills_->get(), trigger_source);
  }

  // A new start drops the prefetch of the one before it; only the
  // assistant's starts capture, while the user is still speaking.
  void start_screenshot_prefetch(std::string trigger_source, bool use_screenshot,
                                 std::optional<input::FocusInfo> focus) override {
    abort_screenshot_prefetch();
    if (!use_screenshot || !recording::is_assistant_trigger_source(trigger_source)) return;
    auto slot = app_.states.screenshot_prefetch.get();
    auto capture = app_.states.capture.get();
    if (!slot || !capture) return;
    auto config_dir = core::app_config_dir();
    if (!config_dir) {
      log::warn(agent::kLogTarget, "[AI Chat] Recording-start screenshot prefetch skipped: {}", config_dir.error());
      return;
    }
    log::info(agent::kLogTarget, "[AI Chat] Recording-start screenshot prefetch started");
    slot->put(agent::spawn_agent_screenshot_task(app_.runtime, std::move(capture), std::move(*config_dir),
                                                 std::move(focus)));
  }
  void abort_screenshot_prefetch() override {
    if (auto slot = app_.states.screenshot_prefetch.get()) {
      if (auto prefetch = slot->take()) prefetch->abort();
    }
  }
  void request_agent_cancel(std::string_view reason) override {
    dictation_->agent_cancel_flag->store(true);
    log::info(agent::kLogTarget, "[Agent] Cancel requested by user ({})", reason);
    if (auto emitted = core::emit_event_unit(app_.events, "agent-cancel-requested"); !emitted)
      log::warn(agent::kLogTarget, "[Agent] Failed to emit agent-cancel-requested: {}", emitted.error());
  }
  void emit_agent_cancelled_event() override {
    agent::emit_agent_event_for_run(app_.events, agent::StatusChangeEvent{agent::SessionStatus::cancelled},
                                    agent::AgentProfile::voice_assistant, std::nullopt);
    app_.runtime.spawn(recording::hide_agent_log_after_delay(ui_));
  }
  bool assistant_card_waiting() override {
    auto cards = app_.states.voice_approvals.get();
    return cards && cards->is_pending();
  }

 private:
  AppHandle& app_;
  std::shared_ptr<state::AppState> state_;
  std::shared_ptr<dictation::DictationState> dictation_;
  std::shared_ptr<skills::SkillsCache> skills_;
  recording::RecordingUi& ui_;
};

// Without the dictation (no X display for its output): a batch recording
// fails (its pending record is finalised and the interface returns to idle)
// and a streaming task ends at once (the stop then recovers to idle).
class RecognitionNotBuilt final : public recording::ProcessingPipeline {
 public:
  boost::asio::awaitable<Result<void>> run_asr_pipeline(recording::BatchAsrInput) override {
    co_return fail("Speech recognition is not part of this build yet");
  }
  boost::asio::awaitable<void> run_streaming_asr_task(recording::StreamingAsrInput) override { co_return; }
  // The recording still starts: its end says what is missing.
  bool recognises(const config::AsrConfig&, bool) override { return true; }
};

}  // namespace

void start_recording_system(AppHandle& app, const SharedStates& states) {
  auto audio = app.states.audio.get();
  auto system = std::make_shared<RecordingSystem>();
  system->ui = std::make_unique<windows::ShellRecordingUi>(app);
  system->neighbours = std::make_unique<ShellRecordingNeighbours>(app, states, *system->ui);
  if (auto dictation = app.states.dictation.get()) {
    system->pipeline = std::shared_ptr<recording::ProcessingPipeline>(dictation, &dictation->pipeline());
    // Set before any recording can start a run; a run looks the recording up
    // when it arms its watchdog, so one ending after shutdown finds none.
    dictation->services().arm_processing_timeout = [&app](std::uint64_t seconds) {
      if (auto recording = app.states.recording.get(); recording && recording->recording)
        recording::arm_processing_timeout(*recording->recording, seconds);
    };
  } else {
    system->pipeline = std::make_shared<RecognitionNotBuilt>();
  }
  system->recording = std::make_unique<recording::RecordingApp>(recording::RecordingApp{
      states.app, states.recording, app.events, app.runtime,
      audio ? audio->services->capture : audio::CaptureContext{},
      audio ? audio->services->audio_thread : std::make_shared<audio::AudioThreadSlot>(),
      audio ? audio->system_mute : nullptr, *system->ui, *system->neighbours, *system->pipeline});
  app.states.recording.manage(std::move(system));
}

void request_stop_from_capture(AppHandle& app) {
  auto pass = app.foreign_calls.enter();
  if (!pass) return;
  if (auto system = app.states.recording.get()) {
    recording::request_stop_recording(*system->recording, recording::RecordingRequestSource::System);
  }
}

}  // namespace orvane::app
