// A desktop without a compositing manager (openbox alone), the web views
// drawing as a user's desktop starts them: where the recording overlay or a
// notification covered the chat page, the page shows again once the window
// above it has gone, read from the screen's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/overlay_window.h"
#include "core/events.h"
#include "e2e/webkit_desktop.h"
#include "platform/window_table.h"
#include "support/desktop/x_screen.h"

namespace orvane {
namespace exposed_redraw_desktop_test {

using namespace std::chrono_literals;

// The main window's own colour, which shows where its page is not drawn.
constexpr std::uint32_t kWindowBackground = 0xF2F3F5;

// The screen's pixels in a rectangle, as the X server holds them (RGB).
std::vector<std::uint32_t> screen_pixels(const platform::PhysicalRect& area) {
  return test::screen_pixels({area.position.x, area.position.y, static_cast<int>(area.size.width),
                              static_cast<int>(area.size.height)});
}

using test::differing;

struct ExposedRedraw : ::testing::Test {
  test::WebKitDesktop desktop{"1280x800x24", test::WebDrawing::kAsUsersRunIt};

  bool eventually(const std::function<bool()>& done) { return desktop.windows->run_until(done, 60s); }
  // The page under `area` as it stays: its animations ended and its pixels the same over a few frames.
  std::vector<std::uint32_t> settled(const platform::PhysicalRect& area) {
    EXPECT_TRUE(desktop.wait_for("document.getAnimations().every((animation) => animation.playState !== 'running')"));
    return test::settled_screen_pixels(
        {area.position.x, area.position.y, static_cast<int>(area.size.width), static_cast<int>(area.size.height)}, 100ms,
        [&](std::chrono::milliseconds apart) { desktop.windows->run_until([] { return false; }, apart); });
  }

  // The chat page, shown in the main window, as a new user who chose their own model services reaches it.
  void open_chat_page() {
    ASSERT_TRUE(desktop.open_chat_as_new_user());
  }

  // A rectangle of the screen of `size` whose lower edge lies over the composer's top border.
  platform::PhysicalRect over_the_composer(platform::PhysicalSize size) {
    const auto origin = desktop.windows->window(platform::kMainWindow)->outer_position();
    const auto box = desktop.read("(() => { const r = document.querySelector('.chat-composer, .chat-input')"
                                  ".getBoundingClientRect(); return [Math.round(r.x), Math.round(r.y)]; })()");
    if (!origin || !box.is_array()) return {};
    return {{origin->x + box[0].get<int>() + 20, origin->y + box[1].get<int>() + 30 - static_cast<int>(size.height)},
            size};
  }

  // The page's pixels under `area` come back once `cover` has been shown over it and taken away by `uncover`.
  void expect_redrawn(const platform::PhysicalRect& area, platform::Window& cover, const std::function<void()>& uncover,
                      const std::string& screenshot) {
    const auto page = settled(area);
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(std::ranges::count(page, kWindowBackground), 0) << "the page is not drawn there";
    ASSERT_TRUE(cover.set_position(area.position));
    ASSERT_TRUE(cover.show());
    ASSERT_TRUE(eventually([&] { return differing(screen_pixels(area), page) > area.size.width; }))
        << "the window did not come over the page";
    uncover();
    EXPECT_TRUE(eventually([&] { return differing(screen_pixels(area), page) == 0; }))
        << differing(screen_pixels(area), page) << " pixels still differ from the page's";
    EXPECT_TRUE(desktop.screenshot(screenshot));
  }
};

TEST_F(ExposedRedraw, TheChatPageShowsAgainWhereTheOverlayAndANotificationWere) {
  ASSERT_NO_FATAL_FAILURE(open_chat_page());
  auto overlay = desktop.windows->window(platform::kOverlayWindow);
  ASSERT_TRUE(overlay);
  // The overlay as a dictation leaves it: its capsule drawn, then idle, then parked off the screen.
  const auto status = [&](const char* text) {
    (void)core::emit_event_str(desktop.app->events, "recording-status-changed", text);
  };
  status("recording");
  expect_redrawn(over_the_composer({160, 50}), *overlay, [&] { status("idle"); }, "exposed-redraw-after-overlay");

  // A failure notification's card, closed.
  auto card = desktop.windows->window(platform::kNotificationWindow);
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->set_size({420, 200}));
  expect_redrawn(over_the_composer({420, 200}), *card, [&] { ASSERT_TRUE(card->hide()); },
                 "exposed-redraw-after-notification");
}

}  // namespace exposed_redraw_desktop_test
}  // namespace orvane
