#include "app/shell/window_events.h"

#include "app/log_target.h"
#include "app/shell/main_window.h"
#include "app/windows/overlay_window.h"
#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::app::shell {

void on_window_event(AppHandle& app, platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::close_requested) return;
  if (event.label == platform::kOverlayWindow) {
    event.prevent_close = true;
    if (auto overlay = app.windows.window(platform::kOverlayWindow)) {
      windows::move_overlay_offscreen(*overlay);
      if (auto scheduled = windows::schedule_overlay_tool_window_style(app.windows, overlay); !scheduled) {
        log::warn(kLogTarget, "[Overlay] Failed to restore tool-window style on close: {}", scheduled.error());
      }
    } else {
      log::warn(kLogTarget, "[Overlay] Close was prevented but WebviewWindow was not found");
    }
    log::warn(kLogTarget, "[Overlay] Prevented standalone overlay window close");
  } else if (event.label == platform::kMainWindow) {
    event.prevent_close = true;
    if (auto main = app.windows.window(platform::kMainWindow)) (void)main->hide();
    log::info(kLogTarget, "Main window hidden to tray");
  }
}

void on_ready(AppHandle& app, const SilentStartReader& silent_start) {
  auto main = app.windows.window(platform::kMainWindow);
  if (!main) return;
  if (is_autostart_launch(app.launch_args) && silent_start().value_or(false)) {
    log::info(kLogTarget, "Autostart with silent_start enabled: window hidden");
    return;
  }
  restore_main_window(app, main);
  (void)main->show();
  log::info(kLogTarget, "Windows: restored and showing window");
}

}  // namespace orvane::app::shell
