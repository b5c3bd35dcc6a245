// The tray item against a StatusNotifierWatcher of the test's own, on a
// private D-Bus session bus.
#include <gio/gio.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform_linux/status_notifier_tray.h"
#include "support/desktop/status_notifier_watcher.h"
#include "support/files.h"
#include "support/session_bus.h"

namespace orvane::platform::linux_desktop {
namespace {

// The image comes from a fixture, so that creation gets past PNG decoding.
TrayIconSpec icon() {
  const std::string png = test::read_fixture("platform/pages/logo.png");
  return {.id = "main", .png = {png.begin(), png.end()}, .tooltip = "Orvane"};
}

TEST(StatusNotifierTray, PanelClicksArriveWithTheirPosition) {
  test::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  StatusNotifierTray tray(bus.address());
  // Without a watcher creation fails, yet the same tray object can be created once one has
  // appeared.
  EXPECT_EQ(tray.create(icon(), nullptr).error(), "no StatusNotifierWatcher on the session bus");

  test::StatusNotifierWatcher watcher(bus.address());
  std::vector<TrayEvent> events;
  ASSERT_TRUE(tray.create(icon(), [&](const TrayEvent& event) { events.push_back(event); }));
  ASSERT_FALSE(watcher.registered().empty());

  watcher.click("ContextMenu", 1800, 1050);
  watcher.click("Activate", 12, 34);
  // Events are delivered while the default GLib context is iterated. FALSE keeps each turn from
  // blocking, so the deadline is checked even if no click comes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (events.size() < 2 && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(events.size(), 2u);
  // ContextMenu is reported as a right button and Activate as a left one, in the order the panel
  // sent them.
  EXPECT_EQ(events[0].button, MouseButton::right);
  EXPECT_EQ(events[0].state, ButtonState::released);
  EXPECT_EQ(events[0].x, 1800);
  EXPECT_EQ(events[0].y, 1050);
  EXPECT_EQ(events[1].button, MouseButton::left);
  EXPECT_EQ(events[1].x, 12);

  // The watcher is present now, so the three bytes that are no PNG are what makes this fail.
  EXPECT_FALSE(tray.create({.id = "main", .png = {1, 2, 3}, .tooltip = "Orvane"}, nullptr));
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
