#pragma once
// The recording overlay: a small keep-above window that never takes the
// keyboard focus. It stays shown; when it is not needed it waits off-screen.
// Any thread may call these unless noted.
#include <memory>

#include "core/result.h"
#include "platform/window_system.h"

namespace orvane::app::windows {

// Places the overlay at the bottom centre of the monitor under the cursor
// (the primary monitor when that cannot be found). Neither shows nor raises it.
Result<void> position_overlay_at_cursor_monitor(platform::WindowSystem& windows);

// Moves it to the off-screen position; a failure is logged.
void move_overlay_offscreen(platform::Window& overlay);

// Re-asserts the window above the others without moving or activating it.
Result<void> raise_window_topmost(platform::Window& window);

// The overlay's window style: keep-above and out of the task bar and the
// window switcher, never taking the focus. The window layer creates it that
// way; this re-asserts what a show or a window manager may have reset.
// Main thread.
Result<void> apply_overlay_tool_window_style(platform::Window& overlay);

// Queues apply_overlay_tool_window_style on the main thread (logging its
// failure). Fails with "Failed to schedule Windows overlay style update: <error>".
Result<void> schedule_overlay_tool_window_style(platform::WindowSystem& windows,
                                                std::shared_ptr<platform::Window> overlay);

// true: clicks go through the overlay to what lies below. Queued on the main
// thread; fails with "Failed to schedule overlay mouse passthrough update: <error>".
Result<void> set_overlay_mouse_passthrough(platform::WindowSystem& windows, std::shared_ptr<platform::Window> overlay,
                                           bool passthrough);

}  // namespace orvane::app::windows
