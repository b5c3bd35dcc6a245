#pragma once
// What a close request does while no window event handler is installed: the
// main window hides to the tray and the application keeps running; every
// other window closes. Main thread.
#include "platform/window_system.h"

namespace orvane::platform {

// `window`: the window the event is about, or nullptr when it is gone.
void apply_default_close(WindowEvent& event, Window* window);

}  // namespace orvane::platform
