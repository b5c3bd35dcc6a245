#include "app/windows/agent_log_window.h"

#include "agent_records/events.h"
#include "agent_records/log_target.h"
#include "app/log_target.h"
#include "app/windows/placement.h"
#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::app::windows {

platform::PhysicalPosition agent_log_position_on(const platform::Monitor& monitor) {
  const auto& work = monitor.work_area;
  const double s = monitor.scale_factor;
  constexpr double kGap = 8;
  const double left = work.position.x + (static_cast<double>(work.size.width) - kOverlaySize.width * s) / 2 +
                      kOverlaySize.width * s / 2 - kAgentLogSize.width * s / 2;
  const double top = work.position.y + static_cast<double>(work.size.height) - kOverlaySize.height * s -
                     kAgentLogSize.height * s - kGap * s;
  return {to_physical_coordinate(left), to_physical_coordinate(top)};
}

Result<void> position_agent_log_window(platform::WindowSystem& windows) {
  auto window = windows.window(platform::kAgentLogWindow);
  if (!window) return fail("Agent log window not found");
  const auto monitor = monitor_under_cursor(
      windows, {.cursor_failed = "[AgentLog] cursor_position failed: ",
                .cursor_failed_tail = ", falling back",
                .point_failed = "[AgentLog] monitor_from_point failed: ",
                .point_failed_tail = ", falling back",
                .no_monitor_at_cursor = "[AgentLog] No monitor at cursor, falling back to primary"});
  if (!monitor) return fail(monitor.error());
  const platform::PhysicalPosition position = agent_log_position_on(*monitor);
  if (auto moved = window->set_position(position); !moved) return fail("Failed to set agent log position: " + moved.error());
  log::info(kLogTarget, "[AgentLog] Positioned at ({}, {}) on {}x{} (scale={})", position.x, position.y,
            monitor->work_area.size.width, monitor->work_area.size.height, monitor->scale_factor);
  if (auto shown = window->show(); !shown) return fail("Failed to show agent log: " + shown.error());
  return {};
}

bool show_agent_log_window_early(platform::WindowSystem& windows, core::EventBus& events,
                                 bool lab_switch_on, std::string_view task) {
  if (!lab_switch_on) return false;
  if (auto shown = position_agent_log_window(windows); !shown) {
    log::warn(agent::kLogTarget, "[Agent] Failed to show agent log window early: {}", shown.error());
    return false;
  }
  agent::emit_agent_event_for_run(events, agent::TaskStartEvent{std::string(task)}, agent::AgentProfile::voice_assistant,
                                  std::nullopt);
  return true;
}

Result<void> hide_agent_log(platform::WindowSystem& windows) {
  auto window = windows.window(platform::kAgentLogWindow);
  if (!window) return fail("Agent log window not found");
  (void)window->set_position(kOffscreenPosition);  // a failed move leaves it where it is
  log::info(kLogTarget, "[AgentLog] Window hidden");
  return {};
}

}  // namespace orvane::app::windows
