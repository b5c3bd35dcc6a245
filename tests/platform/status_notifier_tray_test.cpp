// The tray item against a StatusNotifierWatcher of the test's own, on a
// private D-Bus session bus.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform_linux/status_notifier_tray.h"
#include "support/desktop/status_notifier_watcher.h"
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

TrayIconSpec icon() {
  const std::string png = test::read_fixture("platform/pages/logo.png");
  return {.id = "main", .png = {png.begin(), png.end()}, .tooltip = "Orvane"};
}

TEST(StatusNotifierTray, PanelClicksArriveWithTheirPosition) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  StatusNotifierTray tray(bus.address());
  EXPECT_EQ(tray.create(icon(), nullptr).error(), "no StatusNotifierWatcher on the session bus");

  test::StatusNotifierWatcher watcher(bus.address());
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
