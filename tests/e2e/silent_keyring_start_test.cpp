// A Secret Service that holds its name and never answers (a keyring daemon
// that hangs): the real executable on the test's private bus, with a saved
// session to restore. Its main window (on screen), its tray icon and its
// hotkey come up while the token's read still waits on the service (each
// of its calls waits 25 s for D-Bus to give up): nothing at start waits on
// the credential store. The times they took are printed. A quit while the
// read waits is not held back by it, and the saved session stays.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "support/desktop/status_notifier_watcher.h"
#include "support/session_bus.h"

namespace orvane {
namespace silent_keyring_start_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kWindowShown = "Windows: restored and showing window";
constexpr const char* kHotkeyUp = "[Keyboard-FastAlt] Hook installed";
constexpr const char* kStoreGaveUp = "[Auth] Credential store unavailable at startup";

// Owns org.freedesktop.secrets on `address` and drops every method call that
// reaches it: no answer, no error, so each of the caller's calls waits for
// its D-Bus time-out.
class SilentSecretService {
 public:
  explicit SilentSecretService(const std::string& address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
      failure_ = error ? error->message : "no connection";
      if (error) g_error_free(error);
      return;
    }
    g_dbus_connection_add_filter(connection_, &SilentSecretService::drop_calls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
      failure_ = error ? error->message : "RequestName failed";
      if (error) g_error_free(error);
      return;
    }
    guint32 outcome = 0;
    g_variant_get(reply, "(u)", &outcome);
    g_variant_unref(reply);
    if (outcome != 1u /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) failure_ = "the name was not ours";
  }
  ~SilentSecretService() {
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;

  // Empty once the name is held.
  const std::string& failure() const { return failure_; }
  int dropped() const { return g_atomic_int_get(&dropped_calls); }

 private:
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_atomic_int_inc(&dropped_calls);
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }

  static inline gint dropped_calls = 0;
  GDBusConnection* connection_ = nullptr;
  std::string failure_;
};

// Signed in at an earlier start: the snapshot says so, the token is in the store.
constexpr const char* kSignedInConfig = R"({
  "config_version": 3,
  "language": "zh",
  "unified_hotkey_mode": "LongPressRecord",
  "unified_hotkey": {"keys": ["RAlt"], "block_keys": true},
  "auth": {"user": {"id": "42", "displayName": "小明", "avatarUrl": null}}
})";

struct SilentKeyringStart : test::DictationDesktop {
  void SetUp() override { prepare(std::string(kSignedInConfig)); }

  std::vector<std::string> on_bus(const std::string& address) const {
    std::vector<std::string> env = environment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    return env;
  }
};

TEST_F(SilentKeyringStart, TheWindowTheTrayAndTheHotkeyComeWhileTheTokensReadStillWaits) {
  test::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon for the test's bus";
  test::StatusNotifierWatcher panel(bus.address());
  SilentSecretService keyring(bus.address());
  ASSERT_EQ(keyring.failure(), "");

  const Clock::time_point launched = Clock::now();
  test::RunningChild app({ORVANE_EXECUTABLE}, on_bus(bus.address()));
  std::optional<Clock::duration> window, hotkey, tray;
  app.wait_until(
      [&] {
        const std::string& output = app.output();
        const Clock::duration now = Clock::now() - launched;
        if (!window && output.find(kWindowShown) != std::string::npos) window = now;
        if (!hotkey && output.find(kHotkeyUp) != std::string::npos) hotkey = now;
        if (!tray && !panel.registered().empty()) tray = now;
        return window && hotkey && tray;
      },
      60s);
  ASSERT_TRUE(window && hotkey && tray) << app.output();
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("main window %.2f s, hotkey %.2f s, tray icon %.2f s after the launch\n", seconds(*window),
              seconds(*hotkey), seconds(*tray));
  // All of them before the store's read ended: it is still waiting on the silent service.
  EXPECT_EQ(app.output().find(kStoreGaveUp), std::string::npos) << app.output();
  ASSERT_TRUE(test::eventually([&] { return keyring.dropped() > 0; }, 30s)) << "the app never asked the keyring";
  EXPECT_EQ(app.output().find(kStoreGaveUp), std::string::npos) << app.output();
  // The main window is on screen, not only asked to show.
  const std::string found =
      test::run_command(std::string(test::kBoundedXdotool) + "search --onlyvisible --name '^Orvane$' 2>/dev/null | head -n 1");
  EXPECT_NE(std::strtoul(found.c_str(), nullptr, 10), 0u) << "the main window is not on screen";

  // A quit now ends the wait at once: well within the 25 s that D-Bus would have it wait.
  EXPECT_EQ(app.stop(SIGTERM, 20s), 0) << app.output();
  EXPECT_EQ(app.output().find("[Auth] Cleared stale auth snapshot"), std::string::npos) << app.output();
  // The saved session is still there for a start with a keyring that answers.
  std::ifstream config(config_dir() / "config.json");
  const std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("\"displayName\""), std::string::npos) << saved;
}

}  // namespace silent_keyring_start_test
}  // namespace orvane
