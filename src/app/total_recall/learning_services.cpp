#include "app/total_recall/learning_services.h"

#include "app/agent/run_desktop.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "history/learning_dictations.h"
#include "input/mouse_triggers.h"
#include "json/read_write.h"
#include "recording/session/session_helpers.h"
#include "state/app_state.h"

namespace orvane::app {

bool total_recall_switched_on(const state::AppState& state) {
  return state.config->with([](const config::AppConfig& c) { return input::total_recall_observation_enabled(c); });
}

std::shared_ptr<total_recall::learning_run::LearningRunServices> make_learning_run_services(
    AppHandle& app, std::shared_ptr<state::AppState> state) {
  auto services = std::make_shared<total_recall::learning_run::LearningRunServices>();
  services->config_dir = [] { return core::app_config_dir(); };
  services->resolve_model = [state] {
    const config::AppConfig config = state->config->with([](const config::AppConfig& c) { return c; });
    return ai::resolve_total_recall_model(config, recording::current_auth_token_opt(*state));
  };
  // As the voice road's, without a spoken command: learning reads the
  // episode and writes only through its own tools.
  services->tool_context = [&app, state]() -> Result<agent::ToolContext> {
    agent::ToolContext context;
    auto dir = core::app_config_dir();
    if (!dir) return fail(dir.error());
    context.data_dir = *dir;
    context.events = &app.events;
    attach_run_desktop(context, app, state);
    return context;
  };
  services->host.events = &app.events;
  services->host.switches = [state] { return app_agent_run_switches(*state); };
  services->host.config_dir = [] { return core::app_config_dir(); };
  services->emit = [&events = app.events](std::string_view name, std::string payload) {
    (void)events.emit(std::nullopt, name, [payload = std::move(payload)] { return payload; });
  };
  services->read_history = [](const std::filesystem::path& dir) { return history::read_dictations_for_learning(dir); };
  return services;
}

}  // namespace orvane::app
