#include "platform_linux/web_view_drawing.h"

#include <gtk/gtk.h>

#include "platform_linux/webkit_library.h"

#include <algorithm>
#include <vector>

namespace orvane::platform::linux_desktop {

namespace web_view_drawing {

// The process's views share one renderer.
struct Views {
  std::optional<GlRenderer> renderer;
  bool learning = false;
  std::vector<WebKitWebView*> followed;
};

Views& views() {
  static Views all;
  return all;
}

void apply(GdkScreen* screen, WebKitWebView* view) {
  const WebKitHardwareAccelerationPolicy policy = draws_accelerated(gdk_screen_is_composited(screen), views().renderer)
                                                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  webkit().webkit_settings_set_hardware_acceleration_policy(webkit().webkit_web_view_get_settings(view), policy);
}

void apply_to_all() {
  for (WebKitWebView* view : views().followed) apply(gtk_widget_get_screen(GTK_WIDGET(view)), view);
}

}  // namespace web_view_drawing

bool draws_accelerated(bool composited, std::optional<GlRenderer> renderer) {
  return composited && renderer == GlRenderer::hardware;
}

void learn_web_view_renderer(GdkScreen* screen) {
  auto& all = web_view_drawing::views();
  if (all.learning || all.renderer) return;
  all.learning = true;
  learn_gl_renderer(gdk_display_get_name(gdk_screen_get_display(screen)), [](GlRenderer renderer) {
    web_view_drawing::views().renderer = renderer;
    web_view_drawing::apply_to_all();
  });
}

void draw_for_screen_compositing(WebKitWebView* view, bool transparent_window) {
  if (transparent_window) {
    webkit().webkit_settings_set_hardware_acceleration_policy(webkit().webkit_web_view_get_settings(view),
                                                              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return;
  }
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(view));
  web_view_drawing::views().followed.push_back(view);
  g_object_weak_ref(
      G_OBJECT(view),
      [](gpointer, GObject* gone) { std::erase(web_view_drawing::views().followed, reinterpret_cast<WebKitWebView*>(gone)); },
      nullptr);
  web_view_drawing::apply(screen, view);
  // Disconnected when the view goes.
  g_signal_connect_object(screen, "composited-changed", G_CALLBACK(+[](GdkScreen* changed, gpointer changed_view) {
                            web_view_drawing::apply(changed, static_cast<WebKitWebView*>(changed_view));
                          }),
                          view, G_CONNECT_DEFAULT);
}

}  // namespace orvane::platform::linux_desktop
