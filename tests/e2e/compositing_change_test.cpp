// A compositing manager started and stopped while the real executable runs,
// its web views drawing as a user's desktop starts them, as when the app's
// autostart entry runs before the desktop's compositor at login or
// compositing is switched on and off in the desktop's settings. In each
// state, the recording overlay, a failure notification and the tray menu
// draw their pages, and where they covered the main window its page shows
// again once they have gone, read from the screen's own pixels.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/compositing_manager.h"
#include "support/desktop/status_notifier_watcher.h"
#include "support/desktop/x_screen.h"
#include "support/session_bus.h"

namespace orvane {
namespace compositing_change_test {

using namespace std::chrono_literals;

// Serves nothing: polls what the executable draws, every 50 ms until `limit`.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The screen in `area` once it has stayed the same for a second: the
// page's parts fade in one after the other.
std::vector<std::uint32_t> settled(const test::ScreenArea& area) {
  std::vector<std::uint32_t> last;
  int same = 0;
  (void)within(20s, [&] {
    auto now = test::screen_pixels(area);
    same = !now.empty() && now == last ? same + 1 : 0;
    last = std::move(now);
    if (same < 10) std::this_thread::sleep_for(100ms);
    return same >= 10;
  });
  return last;
}

// `inner` cut to `outer`.
test::ScreenArea within_area(const test::ScreenArea& inner, const test::ScreenArea& outer) {
  const int left = std::max(inner.x, outer.x);
  const int top = std::max(inner.y, outer.y);
  const int right = std::min(inner.x + inner.width, outer.x + outer.width);
  const int bottom = std::min(inner.y + inner.height, outer.y + outer.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// How a small window showed: where, and whether its page was drawn in it and on the screen.
struct Showing {
  test::ScreenArea area;
  std::string fault;  // empty when it drew
};

// The window titled `title`, once it is viewable on the screen with its
// page drawn: its own pixels more than one colour with some opaque, and the
// screen where it lies more than one colour too.
Showing drawn(const std::string& title) {
  Showing showing;
  std::optional<test::ShownWindow> last;
  const bool done = within(20s, [&] {
    last = test::named_window(title);
    if (!last || !last->viewable || last->area.x + last->area.width <= 0 || last->area.x >= 1280) return false;
    return last->opaque() > 0 && test::distinct(last->pixels) > 1 && test::distinct(test::screen_pixels(last->area)) > 1;
  });
  if (last) showing.area = last->area;
  if (!done) {
    showing.fault = !last ? "no window titled " + title
                    : !last->viewable ? title + " is not viewable"
                                      : title + " at " + last->area.text() + " reads " +
                                            std::to_string(test::distinct(last->pixels)) + " colours, " +
                                            std::to_string(last->opaque()) + " pixels opaque, the screen there " +
                                            std::to_string(test::distinct(test::screen_pixels(last->area))) +
                                            " colours";
  }
  return showing;
}

bool gone(const std::string& title) {
  return within(20s, [&] {
    const auto window = test::named_window(title);
    return !window || !window->viewable || window->area.x + window->area.width <= 0 || window->area.x >= 1280;
  });
}

// A dictation's speech service needs the account, and nobody has signed in: it ends in a failure notification.
std::string failing_speech_config() {
  nlohmann::json config = nlohmann::json::parse(test::kHeldRightAltConfig);
  config["asr"] = {{"provider", "orvane_member"}};
  return config.dump();
}

struct CompositingChange : test::DictationDesktop {
  void SetUp() override {
    prepare(failing_speech_config());
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon for the panel's watcher";
  }

  // On a bus of the test's own, where the stand-in panel sees this app's tray icon alone.
  std::vector<std::string> app_environment() const {
    std::vector<std::string> env = environment(test::WebDrawing::kAsUsersRunIt);
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
    return env;
  }

  // The main window's area on the screen.
  static test::ScreenArea main_window() {
    const auto window = test::named_window("Orvane");
    return window ? window->area : test::ScreenArea{};
  }

  // The overlay, the notification and the tray menu each draw, and the main
  // window's page shows again where they were. `state`: the compositing, for the messages.
  void each_window_draws(test::RunningChild& app, const std::filesystem::path& speech, const std::string& state) {
    SCOPED_TRACE(state);
    const test::ScreenArea frame = main_window();
    ASSERT_FALSE(frame.empty()) << "the main window is not on the screen";
    const auto page = settled(frame);
    ASSERT_FALSE(page.empty());
    std::vector<test::ScreenArea> covered;
    const auto shot = [&](const std::string& name) {
      const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
      std::filesystem::create_directories(folder);
      EXPECT_EQ(std::system(("import -window root " + (folder / ("compositing-" + name + ".png")).string()).c_str()), 0);
    };

    const std::size_t dictations = app.output().size();
    test::xdotool("keydown Alt_R");
    ASSERT_TRUE(app.wait_for_output("[Recording] Started in batch mode", 30s)) << app.output().substr(dictations);
    EXPECT_TRUE(pulse.play(speech));
    const Showing overlay = drawn("Recording");
    shot(state + "-overlay");
    test::xdotool("keyup Alt_R");
    EXPECT_EQ(overlay.fault, "");
    covered.push_back(overlay.area);

    ASSERT_TRUE(app.wait_for_output("[Notification] Showing notification: asr-error", 30s)) << app.output().substr(dictations);
    const Showing notification = drawn("Notification");
    shot(state + "-notification");
    EXPECT_EQ(notification.fault, "");
    covered.push_back(notification.area);
    // Its card closes by itself.
    EXPECT_TRUE(gone("Notification"));
    EXPECT_TRUE(gone("Recording"));

    // A right click on the tray icon over the middle of the main window, as the panel reports it.
    panel.click("ContextMenu", frame.x + frame.width / 2, frame.y + frame.height / 2);
    const Showing menu = drawn("Tray Menu");
    shot(state + "-tray-menu");
    EXPECT_EQ(menu.fault, "");
    covered.push_back(menu.area);
    test::xdotool("key Escape");
    EXPECT_TRUE(gone("Tray Menu"));

    // Where each window was, the page as it was before.
    for (const test::ScreenArea& area : covered) {
      const test::ScreenArea part = within_area(area, frame);
      if (part.empty()) continue;
      const auto crop = [&](const std::vector<std::uint32_t>& pixels) {
        std::vector<std::uint32_t> cut;
        for (int row = part.y - frame.y; row < part.y - frame.y + part.height; ++row) {
          const auto begin = pixels.begin() + row * frame.width + (part.x - frame.x);
          cut.insert(cut.end(), begin, begin + part.width);
        }
        return cut;
      };
      const auto before = crop(page);
      const bool same = within(10s, [&] { return test::differing(crop(test::screen_pixels(frame)), before) == 0; });
      EXPECT_TRUE(same)
          << test::differing(crop(test::screen_pixels(frame)), before) << " pixels of " << part.text()
          << " still differ from the page's";
    }
    shot(state + "-after");
  }

  test::PrivateSessionBus bus;
  test::StatusNotifierWatcher panel{bus.address()};
  test::CompositingManager compositor{display.name()};
};

TEST_F(CompositingChange, EveryWindowDrawsAsACompositingManagerStartsStopsAndStartsAgain) {
  const std::filesystem::path speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE}, app_environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_TRUE(test::eventually([&] { return !panel.registered().empty(); })) << "the tray icon did not register";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "none"));

  ASSERT_TRUE(compositor.start()) << "xcompmgr took no hold of the screen";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "started"));
  ASSERT_TRUE(compositor.stop()) << "xcompmgr kept its hold of the screen";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "stopped"));
  ASSERT_TRUE(compositor.start()) << "xcompmgr took no hold of the screen";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "started-again"));

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace compositing_change_test
}  // namespace orvane
