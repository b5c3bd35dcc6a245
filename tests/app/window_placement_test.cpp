/*
 * Checks where the application's windows go on screen, in physical pixels, and how tray clicks and
 * the agent log show and hide them. The first tests feed tables of monitors, scales and sizes to
 * functions that only compute a position, a size or an event name. The later ones run the
 * functions that act on windows against FakeWindowSystem, then read position and visibility back
 * from the fake windows. Those tests change one fake system step by step, so an expectation there
 * depends on the calls above it.
 */
#include <gtest/gtest.h>

#include "result_text.h"

#include "app/shell/tray_events.h"
#include "app/windows/agent_log_window.h"
#include "app/windows/notification_window.h"
#include "app/windows/overlay_window.h"
#include "app/windows/placement.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_event_delivery.h"

namespace orvane::app::windows {
namespace {

using platform::Monitor;
using platform::PhysicalPosition;

// The bounds reach 40 pixels below the work area, as with a panel at the bottom, so a position
// measured from the bounds would come out 40 pixels too low.
Monitor monitor(int32_t x, int32_t y, uint32_t width, uint32_t height, double scale) {
  return Monitor{.name = "m", .bounds = {{x, y}, {width, height + 40}}, .work_area = {{x, y}, {width, height}},
                 .scale_factor = scale};
}

TEST(WindowPlacement, OverlayAgentLogAndNotificationFollowTheWorkArea) {
  struct Case {
    const char* name;
    Monitor screen;
    // An agent_log of {0, 0} means that the case does not check it.
    PhysicalPosition overlay, agent_log;
  };
  // The numbers follow from an overlay 160 logical pixels wide, centred, with its top 70 above the
  // bottom of the work area. At 1.25: x = 1920 + (2560 - 200) / 2 = 3100, y = 1400 - 87.5 =
  // 1312.5, cut to 1312. The agent log is 360 wide with its top 398 above the bottom: at 1.5, x =
  // (2560 - 540) / 2 = 1010, y = 1380 - 597 = 783.
  const Case cases[] = {
      {"single 1080p panel at the bottom", monitor(0, 0, 1920, 1040, 1), {880, 970}, {780, 642}},
      {"second monitor at 1.25", monitor(1920, 0, 2560, 1400, 1.25), {3100, 1312}, {0, 0}},
      {"1.5 on 2560 x 1380", monitor(0, 0, 2560, 1380, 1.5), {1160, 1275}, {1010, 783}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay_position_on(c.screen), c.overlay) << c.name;
    if (c.agent_log != PhysicalPosition{0, 0}) {
      EXPECT_EQ(agent_log_position_on(c.screen), c.agent_log) << c.name;
    }
  }
}

TEST(WindowPlacement, NotificationStandsAboveTheOverlayForItsKind) {
  struct Case {
    const char* kind;
    PhysicalPosition overlay;
    double scale;
    platform::LogicalSize size;
    PhysicalPosition expected;
  };
  // The card is centred on the overlay and ends one logical pixel above it. At scale 1: x = 880 +
  // 80 - 210 = 750, y = 970 - 200 - 1 = 769. At 1.5 the overlay is 240 wide and the card 630: x =
  // 880 + 120 - 315 = 685. An unknown kind gets 420 x 200.
  const Case cases[] = {
      {"asr-error", {880, 970}, 1, {420, 200}, {750, 769}},
      {"llm-not-configured", {880, 970}, 1.5, {420, 310}, {685, 503}},  // y = 503.5 truncated
      {"ended", {-10000, -10000}, 1, {420, 160}, {750, 809}},          // parked: placed as it would be
      {"agent-notify", {-144, -63}, 1, {420, 200}, {750, 769}},        // parked, then pulled in by the window manager
      {"task-busy", {880, 970}, 1, {420, 136}, {750, 833}},
      {"not-a-kind", {880, 970}, 1, {420, 200}, {750, 769}},
      {"warning", {880, 970}, 1, {420, 160}, {750, 809}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notification_size_for_kind(c.kind), c.size) << c.kind;
    EXPECT_EQ(notification_position(c.overlay, monitor(0, 0, 1920, 1040, c.scale), c.size), c.expected) << c.kind;
  }
}

// A card that asks stands whole on the work area (1280 x 800 less a panel)
// and clear of the window the user works in, where the screen has room.
TEST(WindowPlacement, ACardThatAsksStandsClearOfTheFocusedWindow) {
  struct Case {
    const char* name;
    PhysicalPosition preferred;
    std::optional<platform::PhysicalRect> focused;
    PhysicalPosition expected;
  };
  // The card is 420 x 241, the gap 8. Beside a window: x = 640 + 8 = 648 on its right, 640 - 8 -
  // 420 = 212 on its left. The tall window leaves only 350 and 160 pixels at its sides; the top
  // left corner overlaps it by 70 x 201, the bottom left by 70 x 221. In the last case both top
  // corners overlap by 330 x 191, and the right one is expected.
  const Case cases[] = {
      {"nothing focused: pulled whole onto the work area", {430, 700}, std::nullopt, {430, 519}},
      {"a window elsewhere: where it would go", {430, 488}, platform::PhysicalRect{{0, 0}, {400, 300}}, {430, 488}},
      {"a window on the left half: beside it", {430, 488}, platform::PhysicalRect{{0, 0}, {640, 760}}, {648, 488}},
      {"a window on the right half: beside it", {430, 488}, platform::PhysicalRect{{640, 0}, {640, 760}}, {212, 488}},
      {"a tall chat window in the middle: the corner that covers least", {430, 488},
       platform::PhysicalRect{{350, 40}, {770, 700}}, {0, 0}},
      {"a window over the whole work area: its top, away from where it is typed into", {430, 488},
       platform::PhysicalRect{{0, 0}, {1280, 760}}, {430, 0}},
      {"a chat window with room at its sides but not for the card: a top corner, clear of its composer", {430, 488},
       platform::PhysicalRect{{90, 50}, {1100, 700}}, {860, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notification_position_clear_of(c.preferred, {420, 241}, {{0, 0}, {1280, 760}}, c.focused, 8), c.expected)
        << c.name;
  }
}

TEST(WindowPlacement, NotificationEventsByKind) {
  struct Case {
    const char* kind;
    std::string_view event;
    bool detail;
  };
  // The event name cannot be built from the kind alone: task-busy has no -notification ending, and
  // Warning yields a lower-case name.
  const Case cases[] = {
      {"task-busy", "show-task-busy", false},
      {"device-error", "show-device-error-notification", false},
      {"asr-error", "show-asr-error-notification", true},
      {"agent-notify-warning", "show-agent-notify-warning-notification", true},
      {"Warning", "show-warning-notification", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notification_event_for_kind(c.kind).name, c.event) << c.kind;
    EXPECT_EQ(notification_event_for_kind(c.kind).carries_detail, c.detail) << c.kind;
  }
}

TEST(WindowPlacement, TrayMenuOpensUpwardsFromTheClick) {
  // The menu's top lies 88 logical pixels above the click: 1050 - 132 = 918 at 1.5. Without a
  // scale factor 1 is used, 1050 - 88 = 962. The fraction of x is cut off.
  EXPECT_EQ(shell::tray_menu_position(1800, 1050, 1.5), (PhysicalPosition{1800, 918}));
  EXPECT_EQ(shell::tray_menu_position(1800.7, 1050, std::nullopt), (PhysicalPosition{1800, 962}));
}

TEST(WindowPlacement, OverlayFallsBackToThePrimaryMonitor) {
  platform::fake::FakeWindowSystem windows;
  windows.create_windows();
  windows.set_monitors({monitor(0, 0, 1920, 1040, 1), monitor(1920, 0, 2560, 1400, 1.25)}, 0);
  auto overlay = windows.fake_window("overlay");

  windows.set_cursor(PhysicalPosition{2000, 100});
  ASSERT_TRUE(position_overlay_at_cursor_monitor(windows));
  EXPECT_EQ(overlay->position(), (PhysicalPosition{3100, 1312}));

  // Started only now, so front() is the first message of the fallback call and not of the one
  // before.
  log::Capture capture;
  windows.set_cursor(PhysicalPosition{-500, -500});
  ASSERT_TRUE(position_overlay_at_cursor_monitor(windows));
  EXPECT_EQ(overlay->position(), (PhysicalPosition{880, 970}));
  EXPECT_EQ(capture.messages().front(), "No monitor found at cursor position, falling back to primary");

  windows.set_monitors({}, std::nullopt);
  EXPECT_EQ(test::error_of(position_overlay_at_cursor_monitor(windows)), "No primary monitor available");
  EXPECT_EQ(overlay->position(), (PhysicalPosition{880, 970}));

  // The monitors are still empty, so this error also shows that the window is looked up before the
  // monitor.
  windows.remove_window("overlay");
  EXPECT_EQ(test::error_of(position_overlay_at_cursor_monitor(windows)), "Overlay window not found");
}

TEST(WindowPlacement, AgentLogShowsAboveTheOverlayAndHidesOffScreen) {
  platform::fake::FakeWindowSystem windows;
  windows.create_windows();
  auto agent_log = windows.fake_window("agent-log");
  ASSERT_TRUE(position_agent_log_window(windows));
  EXPECT_EQ(agent_log->position(), (PhysicalPosition{780, 642}));
  EXPECT_TRUE(agent_log->visible());

  // Hiding twice must succeed both times. The window is parked off screen and stays visible to the
  // window system, so only its position tells whether the log is on show.
  ASSERT_TRUE(hide_agent_log(windows));
  ASSERT_TRUE(hide_agent_log(windows));
  EXPECT_EQ(agent_log->position(), kOffscreenPosition);
  EXPECT_TRUE(agent_log->visible());

  windows.remove_window("agent-log");
  EXPECT_EQ(test::error_of(hide_agent_log(windows)), "Agent log window not found");
  EXPECT_EQ(test::error_of(position_agent_log_window(windows)), "Agent log window not found");
}

TEST(TrayEvents, LeftClickTogglesTheMainWindowRightClickTheMenu) {
  platform::fake::FakeWindowSystem windows;
  windows.create_windows();
  windows.set_monitors({monitor(0, 0, 1920, 1040, 1.5)}, 0);
  auto main = windows.fake_window("main");
  auto menu = windows.fake_window("tray-menu");
  using platform::ButtonState, platform::MouseButton, platform::TrayEventKind;

  shell::on_tray_menu_event(windows, {TrayEventKind::click, MouseButton::left, ButtonState::pressed, 10, 10});
  EXPECT_FALSE(main->visible());  // only the release counts
  shell::on_tray_menu_event(windows, {TrayEventKind::click, MouseButton::left, ButtonState::released, 10, 10});
  EXPECT_TRUE(main->visible());
  EXPECT_TRUE(main->focused());
  shell::on_tray_menu_event(windows, {TrayEventKind::click, MouseButton::left, ButtonState::released, 10, 10});
  EXPECT_FALSE(main->visible());

  shell::on_tray_menu_event(windows, {TrayEventKind::click, MouseButton::right, ButtonState::released, 1800, 1050});
  EXPECT_TRUE(menu->visible());
  EXPECT_EQ(menu->position(), (PhysicalPosition{1800, 918}));
  shell::on_tray_menu_event(windows, {TrayEventKind::click, MouseButton::right, ButtonState::released, 1800, 1050});
  EXPECT_FALSE(menu->visible());
  // The menu is closed at this point, so a double click taken for a click would open it again.
  shell::on_tray_menu_event(windows, {TrayEventKind::double_click, MouseButton::right, ButtonState::released, 1, 1});
  EXPECT_FALSE(menu->visible());
}

}  // namespace
}  // namespace orvane::app::windows

namespace orvane::app::windows {
namespace {

TEST(AgentLogEarly, ShownAndAnnouncedOnlyWithTheLabSwitch) {
  platform::fake::FakeWindowSystem windows;
  windows.create_windows();
  auto delivery = std::make_shared<test::FakeEventDelivery>(std::vector<std::string>{"agent-log"});
  core::EventBus events(delivery);
  EXPECT_FALSE(show_agent_log_window_early(windows, events, false, "写一封邮件"));
  EXPECT_FALSE(windows.fake_window("agent-log")->visible());
  EXPECT_TRUE(delivery->delivered().empty());

  EXPECT_TRUE(show_agent_log_window_early(windows, events, true, "写一封邮件"));
  EXPECT_TRUE(windows.fake_window("agent-log")->visible());
  ASSERT_EQ(delivery->delivered().size(), 1u);
  EXPECT_EQ(delivery->delivered()[0].event, "agent-event");
  // Compared as exact text with the keys in alphabetical order, so an added field or another order
  // fails.
  EXPECT_EQ(delivery->delivered()[0].payload_json, R"({"profile":"voice_assistant","task":"写一封邮件","type":"task_start"})");

  // When the window cannot be shown, the reason is logged and no event goes out: the count stays
  // at the 1 from the successful call.
  windows.remove_window("agent-log");
  log::Capture capture;
  EXPECT_FALSE(show_agent_log_window_early(windows, events, true, "x"));
  EXPECT_EQ(capture.messages().back(), "[Agent] Failed to show agent log window early: Agent log window not found");
  EXPECT_EQ(delivery->delivered().size(), 1u);
}

}  // namespace
}  // namespace orvane::app::windows
