#pragma once
// The agent-log window: shows an agent run's progress just above the
// recording overlay. It is never hidden in the ordinary sense, only moved
// off-screen. Any thread may call.
#include <string_view>

#include "core/events.h"
#include "core/result.h"
#include "platform/window_system.h"


namespace orvane::app::windows {

inline constexpr platform::LogicalSize kAgentLogSize{360, 320};

// Centred above where the overlay goes on a monitor, 8 logical pixels between them.
platform::PhysicalPosition agent_log_position_on(const platform::Monitor& monitor);

// Places the window on the monitor under the cursor and shows it.
Result<void> position_agent_log_window(platform::WindowSystem& windows);

// At the start of a voice-assistant run, with the agent-log lab switch on
// only: shows the window and announces the task to it ("task_start", no run
// id yet). Whether it was shown; a failure to show it is logged.
bool show_agent_log_window_early(platform::WindowSystem& windows, core::EventBus& events,
                                 bool lab_switch_on, std::string_view task);

// Moves it off-screen. Fails only with "Agent log window not found".
Result<void> hide_agent_log(platform::WindowSystem& windows);

}  // namespace orvane::app::windows
