#pragma once
// An idle overlay leaves the screen once its capsule has faded. A desktop
// without a compositor shows a transparent window as an opaque box, so an
// overlay left in place after the "idle" status (until the paste, or after a
// refused long press) would stay in sight over the user's windows.
#include "app/app_handle.h"

namespace orvane::app::windows {

// Listens for "recording-status-changed": an "idle" that no other status
// follows within the fade parks the overlay off-screen, unless a recording
// or its processing runs by then. Call once, after the windows exist.
void park_overlay_when_idle(AppHandle& app);

}  // namespace orvane::app::windows
