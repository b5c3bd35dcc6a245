#pragma once
// How a web view draws, by the screen it is on. Without a compositing
// manager the X server keeps no copy of a covered window, so the part of a
// page that a closing window uncovers (the overlay parked off the screen, a
// notification closed) must be painted again from the view. WebKit's
// accelerated drawing leaves such a part showing the window's background
// until the page draws anew; its plain drawing keeps the page's pixels and
// paints them back at once. Main thread.
#include "platform_linux/webkit_library.h"

namespace orvane::platform::linux_desktop {

// Accelerated drawing only while the screen has a compositing manager,
// followed as one starts or stops, for the view's whole life.
void draw_for_screen_compositing(WebKitWebView* view);

}  // namespace orvane::platform::linux_desktop
