// The tray item against a StatusNotifierWatcher of the test's own, on a
// private D-Bus session bus.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform_linux/status_notifier_tray.h"
#include "support/files.h"

namespace orvane::platform::linux_desktop {
namespace {

// dbus-daemon on a private address for the test's life.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string print = "--print-address=" + fd;
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", print.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(fds[0]);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

GDBusConnection* connect_to(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Owns org.kde.StatusNotifierWatcher and records registrations, on a thread
// and main context of its own (the tray registers with a blocking call).
class Watcher {
 public:
  explicit Watcher(const std::string& address) : thread_([this, address] { serve(address); }) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~Watcher() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  std::string registered() {
    std::lock_guard lock(mutex_);
    return registered_;
  }
  // Calls a method of the registered item, as a panel does on a click.
  void click(const char* method, int x, int y) {
    g_dbus_connection_call(connection_, registered().c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                           method, g_variant_new("(ii)", x, y), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                           nullptr, nullptr);
  }

 private:
  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    connection_ = connect_to(address);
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
          g_variant_get(parameters, "(&s)", &service);
          auto* watcher = static_cast<Watcher*>(self);
          std::lock_guard lock(watcher->mutex_);
          watcher->registered_ = service;
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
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

  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::string registered_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

TrayIconSpec icon() {
  const std::string png = test::read_fixture("platform/pages/logo.png");
  return {.id = "main", .png = {png.begin(), png.end()}, .tooltip = "Orvane"};
}

TEST(StatusNotifierTray, PanelClicksArriveWithTheirPosition) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  StatusNotifierTray tray(bus.address());
  EXPECT_EQ(tray.create(icon(), nullptr).error(), "no StatusNotifierWatcher on the session bus");

  Watcher watcher(bus.address());
  std::vector<TrayEvent> events;
  ASSERT_TRUE(tray.create(icon(), [&](const TrayEvent& event) { events.push_back(event); }));
  ASSERT_FALSE(watcher.registered().empty());

  watcher.click("ContextMenu", 1800, 1050);
  watcher.click("Activate", 12, 34);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (events.size() < 2 && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].button, MouseButton::right);
  EXPECT_EQ(events[0].state, ButtonState::released);
  EXPECT_EQ(events[0].x, 1800);
  EXPECT_EQ(events[0].y, 1050);
  EXPECT_EQ(events[1].button, MouseButton::left);
  EXPECT_EQ(events[1].x, 12);

  EXPECT_FALSE(tray.create({.id = "main", .png = {1, 2, 3}, .tooltip = "Orvane"}, nullptr));
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
