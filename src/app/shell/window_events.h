#pragma once
// The application's handlers of window and run events: closing the main
// window hides it to the tray, the overlay is never closed, and at "ready"
// the main window comes up unless a silent autostart keeps it hidden. Main thread.
#include "app/app_handle.h"
#include "app/shell/second_instance.h"

namespace orvane::app::shell {

void on_window_event(AppHandle& app, platform::WindowEvent& event);

// Once, when the event loop starts.
void on_ready(AppHandle& app, const SilentStartReader& silent_start);

}  // namespace orvane::app::shell
