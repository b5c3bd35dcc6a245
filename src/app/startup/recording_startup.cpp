#include "app/startup/recording_startup.h"

#include "app/dictation/dictation_runtime.h"
#include "app/startup/audio_startup.h"
#include "app/startup/input_startup.h"
#include "app/windows/agent_log_window.h"
#include "app/windows/notification_window.h"
#include "app/windows/overlay_window.h"
#include "app/windows/window_work.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/model_files.h"
#include "config/state/app_state.h"
#include "platform/window_table.h"
#include "recording/gateway/start_gateway.h"

namespace orvane::app {

namespace {

// The overlay, the notification card, the agent log and the main window.
class ShellRecordingUi final : public recording::RecordingUi {
 public:
  explicit ShellRecordingUi(AppHandle& app) : app_(app) {}

  Result<void> position_overlay_at_cursor_monitor() override {
    return windows::window_work(app_.windows, "[Overlay] Failed to position overlay: ",
                                [this] { return windows::position_overlay_at_cursor_monitor(app_.windows); });
  }
  bool has_overlay() override { return overlay() != nullptr; }
  void move_overlay_offscreen() override {
    if (auto window = overlay()) {
      (void)windows::window_work(app_.windows, "", [window] {
        windows::move_overlay_offscreen(*window);
        return Result<void>{};
      });
    }
  }
  Result<void> set_overlay_mouse_passthrough(bool passthrough) override {
    auto window = overlay();
    if (!window) return fail("overlay window not found");
    return windows::set_overlay_mouse_passthrough(app_.windows, window, passthrough);
  }
  void raise_overlay_topmost() override {
    if (auto window = overlay()) {
      (void)windows::window_work(app_.windows, "[Overlay] Failed to raise overlay: ",
                                 [window] { return windows::raise_window_topmost(*window); });
    }
  }
  Result<void> hide_notification() override {
    return windows::window_work(app_.windows, "[Notification] ", [this] { return windows::hide_notification(app_.windows); });
  }
  boost::asio::awaitable<Result<void>> present_notification(std::string kind) override {
    co_return co_await windows::present_notification(app_.windows, app_.events, std::move(kind), std::nullopt);
  }
  bool has_main_window() override { return app_.windows.window(platform::kMainWindow) != nullptr; }
  Result<void> hide_agent_log() override {
    return windows::window_work(app_.windows, "[AgentLog] ", [this] { return windows::hide_agent_log(app_.windows); });
  }

 private:
  std::shared_ptr<platform::Window> overlay() { return app_.windows.window(platform::kOverlayWindow); }

  AppHandle& app_;
};

// What the subsystems built so far answer; the rest keep the defaults.
class ShellRecordingNeighbours final : public recording::RecordingNeighbours {
 public:
  explicit ShellRecordingNeighbours(AppHandle& app) : app_(app) {}

  // The input system is registered after this one; both live as long as the application.
  std::optional<input::FocusInfo> capture_focus() override {
    auto input = app_.states.try_get<InputSystem>();
    return input ? input->desktop().foreground_window().capture() : std::nullopt;
  }
  void reset_trigger_state() override {
    if (auto input = app_.states.try_get<InputSystem>()) input->reset_trigger_state();
  }
  bool local_model_present() override {
    return asr::local::local_model_file_path(asr::local::models_root_dir(), asr::local::kDefaultModelType)
        .has_value();
  }

 private:
  AppHandle& app_;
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
};

}  // namespace

void start_recording_system(AppHandle& app, std::shared_ptr<config::AppState> state) {
  auto audio = app.states.try_get<AudioSystem>();
  auto system = std::make_shared<RecordingSystem>();
  system->ui = std::make_unique<ShellRecordingUi>(app);
  system->neighbours = std::make_unique<ShellRecordingNeighbours>(app);
  if (auto dictation = app.states.try_get<DictationRuntime>()) {
    system->pipeline = std::shared_ptr<recording::ProcessingPipeline>(dictation, &dictation->pipeline());
  } else {
    system->pipeline = std::make_shared<RecognitionNotBuilt>();
  }
  system->recording = std::make_unique<recording::RecordingApp>(recording::RecordingApp{
      std::move(state), app.events, app.runtime, audio ? audio->services->capture : audio::CaptureContext{},
      audio ? audio->system_mute : nullptr, *system->ui, *system->neighbours, *system->pipeline});
  app.states.manage(std::move(system));
}

void request_stop_from_capture(AppHandle& app) {
  if (auto system = app.states.try_get<RecordingSystem>()) {
    recording::request_stop_recording(*system->recording, recording::RecordingRequestSource::System);
  }
}

}  // namespace orvane::app
