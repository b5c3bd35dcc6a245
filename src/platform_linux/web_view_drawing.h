#pragma once
// How a web view draws: with WebKit's accelerated drawing only where it
// helps, while the screen has a compositing manager and OpenGL runs on a
// GPU; plain otherwise, followed as a compositing manager starts or stops.
// Without a compositing manager the X server keeps no copy of a covered
// window, so the part of a page that a closing window uncovers (the overlay
// parked off the screen, a notification closed) must be painted again from
// the view: the accelerated drawing leaves it showing the window's
// background until the page draws anew, while the plain drawing paints the
// page's pixels back at once. On a software renderer (llvmpipe) the
// accelerated drawing is slower than the plain one and has crashed the web
// process. A transparent window's view draws plain whatever the screen:
// entered while such a window was hidden or parked off the screen, the
// accelerated drawing left it wholly transparent once shown, and its small
// page costs the plain drawing nothing. Main thread.
#include <optional>

#include "platform_linux/gl_renderer.h"

// As GDK and WebKit declare them: the choice is read without their headers.
typedef struct _GdkScreen GdkScreen;
typedef struct _WebKitWebView WebKitWebView;

namespace orvane::platform::linux_desktop {

// Whether the view of an opaque window draws accelerated; plain while the renderer is not known yet.
bool draws_accelerated(bool composited, std::optional<GlRenderer> renderer);

// Learns the renderer of `screen`'s display, once per process; the views
// draw plain until it is known.
void learn_web_view_renderer(GdkScreen* screen);

// The view of an opaque window draws as draws_accelerated says for its
// screen, for its whole life, changing only while it is shown (a hidden one
// changes as it is shown); the view of a transparent one draws plain.
void draw_for_screen_compositing(WebKitWebView* view, bool transparent_window);

}  // namespace orvane::platform::linux_desktop
