/*
 * Decodes a PNG into a tray icon and turns GTK's button signals into TrayEvents for one handler.
 * The icon and handler live in Impl, whose raw address the signals carry, so the icon has to go
 * before Impl does. Creation checks the image and the tray host before it touches the icon already
 * shown; removal is shared by replacement and destruction.
 */
#include "platform_linux/gtk_status_tray.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

namespace orvane::platform::linux_desktop {

// GtkStatusIcon is deprecated in GTK 3 but is the one tray API that reports click positions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

struct GtkStatusTray::Impl {
  GtkStatusIcon* icon = nullptr;
  TrayEventHandler handler;

  // X numbers the buttons 1 left, 2 middle, 3 right; any other number also counts as middle.
  static MouseButton button_of(guint button) {
    return button == 1 ? MouseButton::left : button == 3 ? MouseButton::right : MouseButton::middle;
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!impl->handler) return FALSE;
    TrayEvent tray_event;
    // GDK sends the ordinary presses of a double click as well, so the handler gets clicks before
    // the double_click, which itself carries the state pressed.
    tray_event.kind = event->type == GDK_2BUTTON_PRESS ? TrayEventKind::double_click : TrayEventKind::click;
    tray_event.button = button_of(event->button);
    tray_event.state = event->type == GDK_BUTTON_RELEASE ? ButtonState::released : ButtonState::pressed;
    // GDK reports logical pixels, the event carries physical ones: x_root 100 at scale 2 becomes
    // 200.
    const int scale = gdk_window_get_scale_factor(event->window);
    tray_event.x = event->x_root * scale;
    tray_event.y = event->y_root * scale;
    impl->handler(tray_event);
    return TRUE;
  }
};

namespace {

// An XEmbed tray host owns the selection _NET_SYSTEM_TRAY_S<screen>.
bool tray_host_present() {
  GdkDisplay* display = gdk_display_get_default();
  // The Xlib calls below need an X11 display; on another backend the answer is no host.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const std::string selection = fmt::format("_NET_SYSTEM_TRAY_S{}", DefaultScreen(xdisplay));
  const Atom atom = XInternAtom(xdisplay, selection.c_str(), False);
  return XGetSelectionOwner(xdisplay, atom) != None;
}

}  // namespace

GtkStatusTray::GtkStatusTray() : impl_(std::make_unique<Impl>()) {}

GtkStatusTray::~GtkStatusTray() { remove(); }

// A failure returns before remove(), so an earlier icon and its handler stay in use.
Result<void> GtkStatusTray::create(const TrayIconSpec& definition, TrayEventHandler handler) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  // The close completes the decoding, so a truncated image can fail there even after a successful
  // write.
  const bool decoded = gdk_pixbuf_loader_write(loader, definition.png.data(), definition.png.size(), &error) &&
                       gdk_pixbuf_loader_close(loader, &error);
  if (!decoded) {
    const std::string reason = error != nullptr ? error->message : "invalid image";
    if (error != nullptr) g_error_free(error);
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return fail(reason);
  }
  if (!tray_host_present()) {
    g_object_unref(loader);
    return fail("no system tray is available on this desktop");
  }
  remove();
  impl_->handler = std::move(handler);
  impl_->icon = gtk_status_icon_new_from_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
  // The icon holds its own reference to the pixbuf, which the loader owned until now.
  g_object_unref(loader);
  gtk_status_icon_set_name(impl_->icon, definition.id.c_str());
  gtk_status_icon_set_tooltip_text(impl_->icon, definition.tooltip.c_str());
  gtk_status_icon_set_title(impl_->icon, definition.tooltip.c_str());
  g_signal_connect(impl_->icon, "button-press-event", G_CALLBACK(Impl::on_button), impl_.get());
  g_signal_connect(impl_->icon, "button-release-event", G_CALLBACK(Impl::on_button), impl_.get());
  gtk_status_icon_set_visible(impl_->icon, TRUE);
  return {};
}

// Changes the tooltip only; the title keeps the text given at creation.
Result<void> GtkStatusTray::set_tooltip(const std::string& tooltip) {
  if (impl_->icon == nullptr) return fail("the tray icon does not exist");
  gtk_status_icon_set_tooltip_text(impl_->icon, tooltip.c_str());
  return {};
}

// Does nothing without an icon, so repeated calls are harmless. The handler stays until the next
// create replaces it.
void GtkStatusTray::remove() {
  if (impl_->icon == nullptr) return;
  gtk_status_icon_set_visible(impl_->icon, FALSE);
  g_object_unref(impl_->icon);
  impl_->icon = nullptr;
}

#pragma GCC diagnostic pop

}  // namespace orvane::platform::linux_desktop
