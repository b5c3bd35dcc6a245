// The recording overlay as a new user sees it, in the real desktop (Xvfb
// with openbox): it draws nothing once its capsule has faded and waits
// wholly off the screen, whatever the window manager does with a window
// placed outside it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/overlay_window.h"
#include "core/events.h"
#include "e2e/webkit_desktop.h"
#include "support/desktop/x_screen.h"

namespace orvane {
namespace overlay_desktop_test {

using namespace std::chrono_literals;

// Nothing of the window is on the 1280 x 800 screen.
bool off_screen(const test::ShownWindow& view) {
  const auto& at = view.area;
  return !view.viewable || at.x + at.width <= 0 || at.y + at.height <= 0 || at.x >= 1280 || at.y >= 800;
}

TEST(OverlayDesktop, TheIdleOverlayDrawsNothingAndWaitsWhollyOffTheScreen) {
  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.start());
  auto overlay = desktop.windows->window("overlay");
  ASSERT_TRUE(overlay);
  const auto overlay_reads = [&](const std::string& condition) {
    return desktop.windows->run_until(
        [&] { return desktop.windows->evaluate_script("overlay", "Boolean(" + condition + ")", 60s).value_or("") == "true"; },
        30s);
  };
  ASSERT_TRUE(overlay_reads("document.body.classList.contains('overlay-window')"));
  const auto shown = [&] { return test::named_window("Recording"); };
  const auto eventually = [&](auto done) { return desktop.windows->run_until([&] { return done(); }, 60s); };

  // Start-up parks the overlay; openbox would keep a corner of a placed window in view.
  ASSERT_TRUE(eventually([&] { return shown() && off_screen(*shown()); })) << shown()->area.x << "," << shown()->area.y;
  EXPECT_EQ(overlay->is_visible().value_or(false), true) << "parked, the overlay stays shown";

  // Placed for a dictation, it is back where it was asked to be and draws its capsule.
  ASSERT_TRUE(overlay->set_position({560, 700}));
  ASSERT_TRUE(eventually([&] { return shown() && shown()->viewable && shown()->area.x == 560 && shown()->area.y == 700; }))
      << shown()->viewable << " " << shown()->area.x << "," << shown()->area.y;

  // Status events as the recording session sends them, through the application's events.
  const auto status = [&](const char* text) { (void)core::emit_event_str(desktop.app->events, "recording-status-changed", text); };
  status("processing");
  ASSERT_TRUE(eventually([&] { return shown()->opaque() > 1000; })) << shown()->opaque();

  // Idle, the page draws nothing on a transparent document, and once the
  // capsule has faded the overlay leaves the screen by itself: without a
  // compositor its transparent pixels would show as a box.
  status("idle");
  EXPECT_TRUE(overlay_reads("!document.querySelector('.overlay-container').classList.contains('overlay-visible')"));
  EXPECT_EQ(desktop.windows->evaluate_script("overlay",
                                             "[getComputedStyle(document.documentElement).backgroundColor,"
                                             " getComputedStyle(document.body).backgroundColor]",
                                             60s)
                .value_or(""),
            R"x(["rgba(0, 0, 0, 0)","rgba(0, 0, 0, 0)"])x");
  EXPECT_TRUE(eventually([&] { return off_screen(*shown()); })) << shown()->area.x << "," << shown()->area.y;
  EXPECT_EQ(overlay->is_visible().value_or(false), true);
  ASSERT_TRUE(desktop.screenshot("overlay-after-dictation"));

  // Placed again and sent away by the native side, it is off the screen again.
  ASSERT_TRUE(overlay->set_position({560, 700}));
  ASSERT_TRUE(eventually([&] { return shown()->viewable; }));
  app::windows::move_overlay_offscreen(*overlay);
  EXPECT_TRUE(eventually([&] { return off_screen(*shown()); })) << shown()->area.x << "," << shown()->area.y;
}

}  // namespace overlay_desktop_test
}  // namespace orvane
