/*
 * Plays the panel's side of the tray protocol on a private thread with its own GLib main context.
 * serve connects, requests the watcher name, exports the object and then signals the constructor,
 * so a caller never sees a half-built watcher. Registrations arrive on that thread and are kept
 * under the mutex for registered() and click(). The destructor quits the loop, and serve then
 * releases what it created.
 */
#include "support/desktop/status_notifier_watcher.h"

namespace orvane::test {

namespace status_notifier_watcher {

GDBusConnection* connect_to(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

}  // namespace status_notifier_watcher

// thread_ is the class's last member, so the mutex, the condition variable and the pointers exist
// before serve starts to use them. The address is captured by copy.
StatusNotifierWatcher::StatusNotifierWatcher(const std::string& address)
    : thread_([this, address] { serve(address); }) {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return started_; });
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
  g_main_loop_quit(loop_);
  thread_.join();
}

std::string StatusNotifierWatcher::registered() {
  std::lock_guard lock(mutex_);
  return registered_;
}

// With no callback the call returns without waiting for the item's answer, so a test has to look
// for the click's effect itself.
void StatusNotifierWatcher::click(const char* method, int x, int y) {
  g_dbus_connection_call(connection_, registered().c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                         g_variant_new("(ii)", x, y), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
}

void StatusNotifierWatcher::serve(const std::string& address) {
  GMainContext* context = g_main_context_new();
  // Has to come before the object is registered: GIO delivers its method calls to the context that
  // is the thread's default at that moment, the one loop_ runs.
  g_main_context_push_thread_default(context);
  loop_ = g_main_loop_new(context, FALSE);
  connection_ = status_notifier_watcher::connect_to(address);
  GVariant* owned = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  if (owned) g_variant_unref(owned);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      R"(<node><interface name="org.kde.StatusNotifierWatcher">
           <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
         </interface></node>)",
      nullptr);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        const gchar* service = nullptr;
        // "&s" lends a pointer into parameters, valid only as long as they are; the assignment to
        // registered_ copies the text.
        g_variant_get(parameters, "(&s)", &service);
        auto* watcher = static_cast<StatusNotifierWatcher*>(self);
        {
          std::lock_guard lock(watcher->mutex_);
          watcher->registered_ = service;
        }
        // Answered after the name is stored, so once the item's blocking call returns,
        // registered() already has it.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr, nullptr, {}};
  g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr,
                                    nullptr);
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  ready_.notify_all();
  g_main_loop_run(loop_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  g_dbus_node_info_unref(node);
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace orvane::test
