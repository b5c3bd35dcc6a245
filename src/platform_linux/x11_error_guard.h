#pragma once
// Protocol errors on the clipboard's and the typing keyboard's own X
// connections (a requestor window that closed while we served it) are
// ignored instead of ending the process; other connections keep the
// handler they had. Internal to the X desktop implementation.
#include <X11/Xlib.h>

namespace orvane::platform::linux_desktop {

void ignore_protocol_errors_on(Display* display);
void forget_display(Display* display);

}  // namespace orvane::platform::linux_desktop
