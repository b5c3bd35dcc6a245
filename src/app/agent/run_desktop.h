#pragma once
// What the application's agent and chat runs reach on the desktop: the
// clipboard the dictation pastes through, the URL opener, the application
// state, and read_file with its screen, device and status readers. Built by
// the composition root for every run; any thread.
#include <memory>

#include "agent_runner/agent_run.h"
#include "agent/tool_context.h"
#include "agent_tools/tool_sets.h"
#include "app/app_handle.h"
#include "recording/recording_state.h"
#include "state/app_state.h"

namespace orvane::app {

// The debug switch of the live configuration and the edition's lab switches.
agent::AgentRunSwitches app_agent_run_switches(const state::AppState& state);

// Fills the context's clipboard, opener and application state.
void attach_run_desktop(agent::ToolContext& context, AppHandle& app, std::shared_ptr<state::AppState> state);

// read_file as the application offers it in both tool sets; its screen and
// status readers ask `recording` (null: no recording, no saved focus).
agent::ToolFactory app_read_file_tool(AppHandle& app, std::shared_ptr<const recording::RecordingState> recording);

}  // namespace orvane::app
