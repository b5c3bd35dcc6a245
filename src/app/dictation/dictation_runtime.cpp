#include "app/dictation/dictation_runtime.h"

#include "app/log_target.h"
#include "app/windows/notification_window.h"
#include "app/windows/overlay_window.h"
#include "app/windows/window_work.h"
#include "dictation/output/text_output.h"
#include "dictation/pipeline/dictation_pipeline.h"
#include "dictation/pipeline/recognizers.h"
#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::app {

namespace {

// The overlay, notification and main windows of the shell.
class ShellDictationWindows final : public dictation::DictationWindows {
 public:
  explicit ShellDictationWindows(AppHandle& app) : app_(app) {}

  void emit_to_overlay(std::string_view event_name, std::string_view text) override {
    if (app_.windows.window(platform::kOverlayWindow))
      (void)core::emit_event_to_window(app_.events, platform::kOverlayWindow, event_name, text);
  }
  void move_overlay_offscreen() override {
    if (auto overlay = app_.windows.window(platform::kOverlayWindow)) {
      (void)windows::window_work(app_.windows, "", [overlay] {
        windows::move_overlay_offscreen(*overlay);
        return Result<void>{};
      });
    }
  }
  void position_overlay_at_cursor_monitor() override {
    (void)windows::window_work(app_.windows, "[Overlay] Failed to position overlay: ",
                               [this] { return windows::position_overlay_at_cursor_monitor(app_.windows); });
  }
  boost::asio::awaitable<Result<void>> present_notification(std::string kind,
                                                            std::optional<std::string> message) override {
    co_return co_await windows::present_notification(app_.windows, app_.events, std::move(kind), std::move(message));
  }
  core::EventBus* main_window_events() override {
    return app_.windows.window(platform::kMainWindow) ? &app_.events : nullptr;
  }

 private:
  AppHandle& app_;
};

}  // namespace

struct DictationRuntime::Parts {
  DictationDesktop desktop;
  std::unique_ptr<dictation::TextOutput> output;
  std::unique_ptr<ShellDictationWindows> windows;
  dictation::UnavailableCorrector corrector;
  std::unique_ptr<dictation::LocalSpeechRecognizers> recognizers;
  std::unique_ptr<dictation::DictationServices> services;
  std::unique_ptr<dictation::DictationPipeline> pipeline;
};

std::shared_ptr<DictationRuntime> DictationRuntime::start(AppHandle& app, std::shared_ptr<config::AppState> state,
                                                          DictationDesktop desktop) {
  auto parts = std::make_unique<Parts>();
  parts->desktop = std::move(desktop);
  DictationDesktop& output = parts->desktop;
  parts->output = std::make_unique<dictation::TextOutput>(dictation::TextOutputServices{
      *output.clipboard, output.input->synthetic_keyboard(), *output.typing, core::system_clock(), {}});
  parts->windows = std::make_unique<ShellDictationWindows>(app);
  parts->recognizers = std::make_unique<dictation::LocalSpeechRecognizers>(state->model_manager);
  parts->services = std::make_unique<dictation::DictationServices>(dictation::DictationServices{
      state, app.events, *parts->windows, *parts->output, parts->corrector, *parts->recognizers,
      core::system_clock(), {}});
  parts->pipeline = std::make_unique<dictation::DictationPipeline>(*parts->services);
  return std::shared_ptr<DictationRuntime>(new DictationRuntime(std::move(parts)));
}

DictationRuntime::DictationRuntime(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DictationRuntime::~DictationRuntime() = default;

dictation::DictationServices& DictationRuntime::services() { return *parts_->services; }
recording::ProcessingPipeline& DictationRuntime::pipeline() { return *parts_->pipeline; }

void start_dictation(AppHandle& app, std::shared_ptr<config::AppState> state,
                     const std::function<Result<DictationDesktop>()>& open_output) {
  auto output = open_output();
  if (!output) {
    log::warn(kLogTarget, "[Setup] Dictation output is unavailable: {}", output.error());
    return;
  }
  app.states.manage(DictationRuntime::start(app, std::move(state), std::move(*output)));
}

}  // namespace orvane::app
