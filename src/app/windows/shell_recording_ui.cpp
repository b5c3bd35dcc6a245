/*
 * Adapts the recording session's window calls to the free functions of this namespace. Synchronous
 * work goes through window_work, which runs it at once or queues it. The overlay is looked up
 * again on each call that needs it, so a missing window is met there: the void calls skip it and
 * the passthrough call fails.
 */
#include "app/windows/shell_recording_ui.h"

#include "app/windows/agent_log_window.h"
#include "app/windows/notification_window.h"
#include "app/windows/overlay_window.h"
#include "app/windows/window_work.h"
#include "platform/window_table.h"

namespace orvane::app::windows {

Result<void> ShellRecordingUi::position_overlay_at_cursor_monitor() {
  // The work may run later through `this`, so this object must outlive whatever it has queued.
  return window_work(app_.windows, "[Overlay] Failed to position overlay: ",
                     [this] { return windows::position_overlay_at_cursor_monitor(app_.windows); });
}

bool ShellRecordingUi::has_overlay() { return overlay() != nullptr; }

void ShellRecordingUi::move_overlay_offscreen() {
  // The lambda copies this shared pointer, which keeps the window object alive until queued work
  // has run.
  auto window = overlay();
  if (!window) return;
  (void)window_work(app_.windows, "", [window] {
    windows::move_overlay_offscreen(*window);  // logs its own failure
    return Result<void>{};
  });
}

Result<void> ShellRecordingUi::set_overlay_mouse_passthrough(bool passthrough) {
  auto window = overlay();
  if (!window) return fail("overlay window not found");
  // Not wrapped in window_work, because the callee queues on the main thread itself; success means
  // queued, not applied.
  return windows::set_overlay_mouse_passthrough(app_.windows, window, passthrough);
}

void ShellRecordingUi::raise_overlay_topmost() {
  auto window = overlay();
  if (!window) return;
  (void)window_work(app_.windows, "[Overlay] Failed to raise overlay: ",
                    [window] { return raise_window_topmost(*window); });
}

Result<void> ShellRecordingUi::hide_notification() {
  return window_work(app_.windows, "[Notification] ", [this] { return windows::hide_notification(app_.windows); });
}

boost::asio::awaitable<Result<void>> ShellRecordingUi::present_notification(std::string kind,
                                                                           std::optional<std::string> message) {
  // Awaited directly, since window_work takes a plain function that cannot suspend.
  co_return co_await windows::present_notification(app_.windows, app_.events, std::move(kind), std::move(message));
}

bool ShellRecordingUi::has_main_window() { return app_.windows.window(platform::kMainWindow) != nullptr; }

Result<void> ShellRecordingUi::hide_agent_log() {
  return window_work(app_.windows, "[AgentLog] ", [this] { return windows::hide_agent_log(app_.windows); });
}

std::shared_ptr<platform::Window> ShellRecordingUi::overlay() { return app_.windows.window(platform::kOverlayWindow); }

}  // namespace orvane::app::windows
