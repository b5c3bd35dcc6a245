#include "app/dictation/assistant_services.h"

#include "agent/screenshot_slot.h"
#include "agent_tools/total_recall_context/latest_segment.h"
#include "agent_tools/total_recall_context/latest_segment_tool.h"
#include "app/agent/run_desktop.h"
#include "app/dictation/outbound_card.h"
#include "app/shell/edition_info.h"
#include "app/total_recall/total_recall_system.h"
#include "app/windows/agent_log_window.h"
#include "config/config_utilities.h"
#include "core/config_dir.h"
#include "dictation/text_field/text_field_tool.h"
#include "input/desktop_input.h"

namespace orvane::app {

std::shared_ptr<dictation::AssistantRunServices> make_assistant_run_services(
    AppHandle& app, const SharedStates& states, DictationDesktop& desktop,
    std::shared_ptr<dictation::TextFieldAccess> text_field) {
  const std::shared_ptr<state::AppState>& state = states.app;
  auto services = std::make_shared<dictation::AssistantRunServices>();
  services->host.events = &app.events;
  services->host.switches = [state] { return app_agent_run_switches(*state); };
  services->host.position_agent_log_window = [&app] { return windows::position_agent_log_window(app.windows); };
  services->show_agent_log_early = [&app, switches = services->host.switches](std::string_view task) {
    return windows::show_agent_log_window_early(app.windows, app.events, switches().agent_log_window, task);
  };
  services->total_recall.preflight = agent::preflight_latest_segment;
  services->total_recall.segment_context_tool = agent::make_latest_segment_tool;
  services->host.config_dir = [] { return core::app_config_dir(); };
  services->tools.text_field = [access = std::move(text_field)] { return dictation::make_text_field_tool(access); };
  services->tool_context = [&app, state] {
    agent::ToolContext context;
    if (auto dir = core::app_config_dir()) context.data_dir = *dir;
    context.events = &app.events;
    attach_run_desktop(context, app, state);
    context.user_answer_waits = std::make_shared<agent::UserAnswerWaits>();
    context.outbound_consent =
        std::make_shared<agent::OutboundConsent>(notification_outbound_ask(app, context.user_answer_waits));
    return context;
  };
  services->take_prefetch = [&app]() -> std::optional<agent::ScreenshotTask> {
    auto slot = app.states.screenshot_prefetch.get();
    return slot ? slot->take() : std::nullopt;
  };
  services->start_screenshot = [&app](std::filesystem::path config_dir, std::optional<input::FocusInfo> focus) {
    return agent::spawn_agent_screenshot_task(app.runtime, app.states.capture.get(), std::move(config_dir),
                                              std::move(focus));
  };
  // The runtime's clipboard: the runtime outlives every run and delivery.
  std::shared_ptr<platform::Clipboard> clipboard(std::shared_ptr<void>(), desktop.clipboard.get());
  input::ForegroundWindow& foreground = desktop.input->foreground_window();
  services->foreground = [&foreground] { return foreground.capture(); };
  services->last_focus = services->foreground;
  services->note_capture_trigger = total_recall_paste_hook(app);
  services->tools.read_file = app_read_file_tool(app, states.recording);
  services->reply_bundle_desktop = std::make_shared<dictation::ReplyBundleDesktop>(
      dictation::ReplyBundleDesktop{foreground, desktop.input->synthetic_keyboard(), clipboard});
  return services;
}

}  // namespace orvane::app
