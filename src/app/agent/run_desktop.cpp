#include "app/agent/run_desktop.h"

#include "agent_resources/virtual_resources.h"
#include "app/dictation/dictation_runtime.h"
#include "app/shell/edition_info.h"
#include "config/config_utilities.h"
#include "app/startup/audio_startup.h"
#include "audio/devices/device_list.h"
#include "recording/recording_commands.h"

namespace orvane::app {

agent::AgentRunSwitches app_agent_run_switches(const state::AppState& state) {
  const config::EditionCapabilities labs = config::edition_capabilities(shell::kBuildFlavor);
  agent::AgentRunSwitches switches;
  switches.debug_mode = state.config->with([](const config::AppConfig& c) { return c.debug_mode.value_or(false); });
  switches.agent_log_window = labs.agent_log_window;
  switches.agent_trace_viewer = labs.agent_trace_viewer;
  return switches;
}

void attach_run_desktop(agent::ToolContext& context, AppHandle& app, std::shared_ptr<state::AppState> state) {
  context.clipboard = desktop_clipboard(app.states.dictation.get());
  // The opener outlives the event loop, and with it every run.
  context.opener = std::shared_ptr<platform::Opener>(std::shared_ptr<void>(), &app.opener);
  context.app_state = std::move(state);
}

agent::ToolFactory app_read_file_tool(AppHandle& app, std::shared_ptr<const recording::RecordingState> recording) {
  agent::VirtualResourceServices services;
  services.screenshot.capture = app.states.capture.get();
  services.screenshot.last_focus_info = [recording]() -> std::optional<input::FocusInfo> {
    return recording ? recording->recording_focus() : std::nullopt;
  };
  services.recording_status = [recording] {
    return std::string(recording ? recording::recording_status(*recording) : "idle");
  };
  services.list_input_devices = [audio = app.states.audio.get()]() -> Result<std::vector<audio::AudioDeviceInfo>> {
    if (!audio) return fail("the audio subsystem is not running");
    return audio::enumerate_input_devices(*audio->services->capture.host, *audio->services->capture.cache);
  };
  return agent::app_read_file_factory(std::move(services));
}

}  // namespace orvane::app
