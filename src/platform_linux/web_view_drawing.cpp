/*
 * Sets the hardware acceleration policy of web views to always or never, by whether the screen is
 * composited and which renderer OpenGL has. The views share one state: the renderer, unknown until
 * learn_web_view_renderer() has its answer, and the list of opaque views to update. The policy is
 * worked out again when that answer comes, when compositing changes and when a view is mapped; the
 * first two pass over hidden views, which the third catches up.
 */
#include "platform_linux/web_view_drawing.h"

#include <gtk/gtk.h>

#include "platform_linux/webkit_library.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvane::platform::linux_desktop {

namespace web_view_drawing {

// The process's views share one renderer.
struct Views {
  std::optional<GlRenderer> renderer;
  bool learning = false;
  // Plain pointers that hold no reference; the weak reference set in draw_for_screen_compositing()
  // takes a view out as it goes.
  std::vector<WebKitWebView*> followed;
};

Views& views() {
  static Views all;
  return all;
}

void apply(WebKitWebView* view) {
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(view)));
  const WebKitHardwareAccelerationPolicy policy = draws_accelerated(composited, views().renderer)
                                                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  webkit().webkit_settings_set_hardware_acceleration_policy(webkit().webkit_web_view_get_settings(view), policy);
}

// A view changes how it draws only while it is on the screen: the
// accelerated drawing, entered while the view's window was hidden, left its
// page undrawn once the window was shown. A hidden view changes as it is shown.
void apply_if_shown(WebKitWebView* view) {
  if (gtk_widget_get_mapped(GTK_WIDGET(view))) apply(view);
}

void apply_to_all() {
  for (WebKitWebView* view : views().followed) apply_if_shown(view);
}

}  // namespace web_view_drawing

bool draws_accelerated(bool composited, std::optional<GlRenderer> renderer) {
  // An empty optional equals no value, so an unknown renderer gives plain drawing.
  return composited && renderer == GlRenderer::hardware;
}

void learn_web_view_renderer(GdkScreen* screen) {
  // The flag is set as it is read, so a second call does nothing even while the first answer is
  // still pending.
  if (std::exchange(web_view_drawing::views().learning, true)) return;
  learn_gl_renderer(gdk_display_get_name(gdk_screen_get_display(screen)), [](GlRenderer renderer) {
    web_view_drawing::views().renderer = renderer;
    web_view_drawing::apply_to_all();
  });
}

void draw_for_screen_compositing(WebKitWebView* view, bool transparent_window) {
  // The choice for a transparent window is final: its view is not put in the list and gets no
  // handlers.
  if (transparent_window) {
    webkit().webkit_settings_set_hardware_acceleration_policy(webkit().webkit_web_view_get_settings(view),
                                                              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return;
  }
  web_view_drawing::views().followed.push_back(view);
  g_object_weak_ref(
      G_OBJECT(view),
      [](gpointer, GObject* gone) { std::erase(web_view_drawing::views().followed, reinterpret_cast<WebKitWebView*>(gone)); },
      nullptr);
  // Applied even to a view not yet shown, so that it starts out with a definite policy instead of
  // WebKit's default.
  web_view_drawing::apply(view);
  g_signal_connect(view, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer) {
                     web_view_drawing::apply(reinterpret_cast<WebKitWebView*>(shown));
                   }),
                   nullptr);
  // Disconnected when the view goes.
  g_signal_connect_object(gtk_widget_get_screen(GTK_WIDGET(view)), "composited-changed",
                          G_CALLBACK(+[](GdkScreen*, gpointer changed_view) {
                            web_view_drawing::apply_if_shown(static_cast<WebKitWebView*>(changed_view));
                          }),
                          view, G_CONNECT_DEFAULT);
}

}  // namespace orvane::platform::linux_desktop
