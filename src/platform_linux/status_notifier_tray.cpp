#include "platform_linux/status_notifier_tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include "platform_linux/gtk_status_tray.h"

namespace orvane::platform::linux_desktop {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewToolTip"/>
  </interface>
</node>)xml";

std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// The icon as the protocol wants it: ARGB32 in network byte order.
Result<GVariant*> icon_pixmap(const std::vector<unsigned char>& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) || !gdk_pixbuf_loader_close(loader, &error)) {
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return fail(take_message(error));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  std::vector<guchar> argb;
  argb.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      argb.insert(argb.end(), {channels == 4 ? p[3] : guchar(255), p[0], p[1], p[2]});
    }
  }
  g_object_unref(loader);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add_value(
      &builder, g_variant_new("(ii@ay)", width, height,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1)));
  return g_variant_ref_sink(g_variant_builder_end(&builder));
}

}  // namespace

struct StatusNotifierTray::Impl {
  std::string bus_address;
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint registration = 0;
  GVariant* pixmap = nullptr;
  std::string id, tooltip;
  TrayEventHandler handler;

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string_view name = method;
    if (name == "Scroll" || !impl->handler) return;
    gint32 x = 0, y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    const MouseButton button = name == "Activate"      ? MouseButton::left
                               : name == "ContextMenu" ? MouseButton::right
                                                       : MouseButton::middle;
    impl->handler(TrayEvent{TrayEventKind::click, button, ButtonState::released, double(x), double(y)});
  }

  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                               GError**, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const std::string_view name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(impl->id.c_str());
    if (name == "Title") return g_variant_new_string(impl->tooltip.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "IconName") return g_variant_new_string("");
    if (name == "IconPixmap") return g_variant_ref(impl->pixmap);
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path("/NO_DBUSMENU");
    if (name == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           impl->tooltip.c_str(), "");
    }
    return nullptr;
  }

  Result<void> connect() {
    GError* error = nullptr;
    std::string address = bus_address;
    if (address.empty()) {
      // Never autolaunch a bus: a desktop session without one has no panel to show the item.
      const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
      const char* runtime = g_getenv("XDG_RUNTIME_DIR");
      if (session && *session) {
        address = session;
      } else if (runtime && *runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS)) {
        address = "unix:path=" + std::string(runtime) + "/bus";
      } else {
        return fail("no D-Bus session bus");
      }
    }
    // A connection of our own: closing it takes the item off the panel.
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) return fail("no D-Bus session bus: " + take_message(error));
    return {};
  }

  bool watcher_present() {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply) return false;
    gboolean present = FALSE;
    g_variant_get(reply, "(b)", &present);
    g_variant_unref(reply);
    return present;
  }

  void clear() {
    if (bus && registration) g_dbus_connection_unregister_object(bus, registration);
    registration = 0;
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
      bus = nullptr;
    }
    if (node) g_dbus_node_info_unref(node);
    node = nullptr;
    if (pixmap) g_variant_unref(pixmap);
    pixmap = nullptr;
    handler = nullptr;
  }
};

StatusNotifierTray::StatusNotifierTray(std::string bus_address) : impl_(std::make_unique<Impl>()) {
  impl_->bus_address = std::move(bus_address);
}

StatusNotifierTray::~StatusNotifierTray() { impl_->clear(); }

Result<void> StatusNotifierTray::create(const TrayIconSpec& definition, TrayEventHandler handler) {
  remove();
  auto pixmap = icon_pixmap(definition.png);
  if (!pixmap) return fail(pixmap.error());
  impl_->pixmap = *pixmap;
  if (auto connected = impl_->connect(); !connected) {
    impl_->clear();
    return connected;
  }
  if (!impl_->watcher_present()) {
    impl_->clear();
    return fail("no StatusNotifierWatcher on the session bus");
  }
  impl_->id = definition.id;
  impl_->tooltip = definition.tooltip;
  impl_->handler = std::move(handler);
  impl_->node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  static const GDBusInterfaceVTable vtable = {Impl::on_call, Impl::on_property, nullptr, {}};
  GError* error = nullptr;
  impl_->registration = g_dbus_connection_register_object(impl_->bus, kItemPath, impl_->node->interfaces[0], &vtable,
                                                          impl_.get(), nullptr, &error);
  if (!impl_->registration) {
    impl_->clear();
    return fail("cannot publish the tray item: " + take_message(error));
  }
  GVariant* reply = g_dbus_connection_call_sync(
      impl_->bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", g_dbus_connection_get_unique_name(impl_->bus)), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, &error);
  if (!reply) {
    impl_->clear();
    return fail("the StatusNotifierWatcher refused the tray item: " + take_message(error));
  }
  g_variant_unref(reply);
  return {};
}

Result<void> StatusNotifierTray::set_tooltip(const std::string& tooltip) {
  if (!impl_->registration) return fail("the tray icon does not exist");
  impl_->tooltip = tooltip;
  g_dbus_connection_emit_signal(impl_->bus, nullptr, kItemPath, "org.kde.StatusNotifierItem", "NewToolTip", nullptr,
                                nullptr);
  return {};
}

void StatusNotifierTray::remove() { impl_->clear(); }

LinuxTray::LinuxTray()
    : status_notifier_(std::make_unique<StatusNotifierTray>()), xembed_(std::make_unique<GtkStatusTray>()) {}

LinuxTray::~LinuxTray() = default;

Result<void> LinuxTray::create(const TrayIconSpec& definition, TrayEventHandler handler) {
  remove();
  auto item = status_notifier_->create(definition, handler);
  if (item) {
    active_ = status_notifier_.get();
    return {};
  }
  auto icon = xembed_->create(definition, std::move(handler));
  if (!icon) return fail(item.error() + "; " + icon.error());
  active_ = xembed_.get();
  return {};
}

Result<void> LinuxTray::set_tooltip(const std::string& tooltip) {
  if (!active_) return fail("the tray icon does not exist");
  return active_->set_tooltip(tooltip);
}

void LinuxTray::remove() {
  if (active_) active_->remove();
  active_ = nullptr;
}

}  // namespace orvane::platform::linux_desktop
