#include "platform_linux/web_view_drawing.h"

#include <gtk/gtk.h>

namespace orvane::platform::linux_desktop {

namespace web_view_drawing {

void apply(GdkScreen* screen, WebKitWebView* view) {
  const WebKitHardwareAccelerationPolicy policy =
      gdk_screen_is_composited(screen) ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  webkit().webkit_settings_set_hardware_acceleration_policy(webkit().webkit_web_view_get_settings(view), policy);
}

}  // namespace web_view_drawing

void draw_for_screen_compositing(WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(view));
  web_view_drawing::apply(screen, view);
  // Disconnected when the view goes.
  g_signal_connect_object(screen, "composited-changed", G_CALLBACK(+[](GdkScreen* changed, gpointer changed_view) {
                            web_view_drawing::apply(changed, static_cast<WebKitWebView*>(changed_view));
                          }),
                          view, G_CONNECT_DEFAULT);
}

}  // namespace orvane::platform::linux_desktop
