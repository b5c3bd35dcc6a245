/*
 * Places the overlay on the monitor under the cursor, moves it off-screen and keeps it above other
 * windows. Moving and raising act on the window at once, in the caller's thread, while the style
 * and mouse changes are handed to run_on_main. For those two the returned result tells only
 * whether the work was scheduled; a failure inside it is logged and does not reach the caller.
 */
#include "app/windows/overlay_window.h"

#include "app/log_target.h"
#include "app/windows/placement.h"
#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::app::windows {

Result<void> position_overlay_at_cursor_monitor(platform::WindowSystem& windows) {
  auto overlay = windows.window(platform::kOverlayWindow);
  if (!overlay) return fail("Overlay window not found");
  const auto monitor = monitor_under_cursor(
      windows, {.cursor_failed = "Failed to get cursor position: ",
                .cursor_failed_tail = ", using primary monitor",
                .point_failed = "Failed to get monitor from point: ",
                .point_failed_tail = ", falling back to primary",
                .no_monitor_at_cursor = "No monitor found at cursor position, falling back to primary"});
  // Failing here, before any move, leaves the overlay where it was.
  if (!monitor) return fail(monitor.error());
  const platform::PhysicalPosition position = overlay_position_on(*monitor);
  log::info(kLogTarget, "[Overlay] Positioned at ({}, {}) on {}x{} (scale={})", position.x, position.y,
            monitor->work_area.size.width, monitor->work_area.size.height, monitor->scale_factor);
  if (auto moved = overlay->set_position(position); !moved) return fail("Failed to set overlay position: " + moved.error());
  return {};
}

// A failed move is only logged, so callers cannot tell from this call whether the overlay left the
// screen.
void move_overlay_offscreen(platform::Window& overlay) {
  if (auto moved = overlay.set_position(kOffscreenPosition); !moved) {
    log::warn(kLogTarget, "[Overlay] Failed to move overlay off-screen: {}", moved.error());
  }
}

Result<void> raise_window_topmost(platform::Window& window) { return window.set_always_on_top(true); }

// Sets the same always-on-top flag as raise_window_topmost and nothing more.
Result<void> apply_overlay_tool_window_style(platform::Window& overlay) { return overlay.set_always_on_top(true); }

Result<void> schedule_overlay_tool_window_style(platform::WindowSystem& windows,
                                                std::shared_ptr<platform::Window> overlay) {
  // The task owns a share of the window, so the object outlives the caller's own pointer until the
  // task has run.
  auto scheduled = windows.run_on_main([overlay = std::move(overlay)] {
    if (auto applied = apply_overlay_tool_window_style(*overlay); !applied) {
      log::warn(kLogTarget, "[Overlay] Failed to apply Windows tool-window style: {}", applied.error());
    }
  });
  if (!scheduled) return fail("Failed to schedule Windows overlay style update: " + scheduled.error());
  return {};
}

Result<void> set_overlay_mouse_passthrough(platform::WindowSystem& windows, std::shared_ptr<platform::Window> overlay,
                                           bool passthrough) {
  // The flag is captured by value because the task may run after this function has returned.
  auto scheduled = windows.run_on_main([overlay = std::move(overlay), passthrough] {
    if (auto set = overlay->set_ignore_cursor_events(passthrough); !set) {
      log::warn(kLogTarget, "[Overlay] Failed to update Windows mouse passthrough: {}", set.error());
      // When the passthrough change fails, the always-on-top flag is not set again either.
      return;
    }
    // Set again after each successful change, whether passthrough was turned on or off.
    if (auto applied = apply_overlay_tool_window_style(*overlay); !applied) {
      log::warn(kLogTarget, "[Overlay] Failed to restore Windows tool-window style: {}", applied.error());
    }
  });
  if (!scheduled) return fail("Failed to schedule overlay mouse passthrough update: " + scheduled.error());
  return {};
}

}  // namespace orvane::app::windows
