// A compositing manager started and stopped while the real executable runs,
// its web views drawing as a user's desktop starts them, as when the app's
// autostart entry runs before the desktop's compositor at login or
// compositing is switched on and off in the desktop's settings. In each
// state the main window's page is drawn (the first time opened from the tray
// after the compositor came), the recording overlay, a failure notification
// and the tray menu draw their pages, and where they covered the main window
// its page shows again once they have gone, read from the screen's own pixels.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/compositing_manager.h"
#include "support/desktop/page_controls.h"
#include "support/desktop/status_notifier_watcher.h"
#include "support/desktop/x_screen.h"
#include "support/session_bus.h"

namespace orvane {
namespace compositing_change_test {

using namespace std::chrono_literals;

// The main window's page as the screen shows it, and its pixels in a part of it.
struct Page {
  test::ScreenArea frame;
  std::vector<std::uint32_t> pixels;  // of the frame, row by row

  // The page under `area`, cut to the frame.
  test::ScreenArea part(const test::ScreenArea& area) const {
    const int left = std::max(area.x, frame.x);
    const int top = std::max(area.y, frame.y);
    const int right = std::min(area.x + area.width, frame.x + frame.width);
    const int bottom = std::min(area.y + area.height, frame.y + frame.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
  // `of` (the frame's pixels, now or before) in `part`.
  std::vector<std::uint32_t> cut(const std::vector<std::uint32_t>& of, const test::ScreenArea& part) const {
    std::vector<std::uint32_t> pixels;
    for (int row = part.y - frame.y; row < part.y - frame.y + part.height; ++row) {
      const auto begin = of.begin() + row * frame.width + (part.x - frame.x);
      pixels.insert(pixels.end(), begin, begin + part.width);
    }
    return pixels;
  }
  // How many pixels under `area` the screen shows otherwise than the page did.
  std::size_t changed_under(const test::ScreenArea& area) const {
    const test::ScreenArea under = part(area);
    return test::differing(cut(test::screen_pixels(frame), under), cut(pixels, under));
  }
};

// The main window's page once it has settled.
Page settled_page() {
  Page page;
  if (const auto window = test::named_window("Orvane")) page.frame = window->area;
  page.pixels = test::settled_screen_pixels(page.frame);
  return page;
}

// Some of `window` lies on the 1280 x 800 screen.
bool on_screen(const std::optional<test::ShownWindow>& window) {
  if (!window || !window->viewable) return false;
  const auto& at = window->area;
  return at.x + at.width > 0 && at.y + at.height > 0 && at.x < 1280 && at.y < 800;
}

// How a small window showed: where, and what was wrong with its drawing.
struct Showing {
  test::ScreenArea area;
  std::string fault;  // empty when it drew
};

// The window titled `title` drawn over `page`: its own pixels hold its page
// (more than one colour, some opaque), and the screen shows them over the
// main window's page.
Showing drawn(const std::string& title, const Page& page) {
  std::optional<test::ShownWindow> last;
  const auto over_the_page = [&] { return page.changed_under(last->area) > static_cast<std::size_t>(last->area.width); };
  const bool done = test::eventually([&] {
    last = test::named_window(title);
    return on_screen(last) && last->opaque() > 0 && test::distinct(last->pixels) > 1 && over_the_page();
  });
  Showing showing;
  if (last) showing.area = last->area;
  if (!done) {
    showing.fault = !on_screen(last) ? title + " is not on the screen"
                                     : title + " at " + last->area.text() + " reads " +
                                           std::to_string(test::distinct(last->pixels)) + " colours, " +
                                           std::to_string(last->opaque()) + " pixels opaque, " +
                                           std::to_string(page.changed_under(last->area)) +
                                           " pixels over the page's";
  }
  return showing;
}

bool gone(const std::string& title) {
  return test::eventually([&] { return !on_screen(test::named_window(title)); });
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
    test::watch_page_controls(env, home.path());
    return env;
  }

  // The overlay, the notification and the tray menu each draw over the main
  // window's page, which shows again where they were. `state`: the
  // compositing, for the messages and the screenshots.
  void each_window_draws(test::RunningChild& app, const std::filesystem::path& speech, const std::string& state) {
    SCOPED_TRACE(state);
    // The page it is compared against has its content: a page still waiting
    // for it stays blank, and still, for as long as that takes.
    for (const char* control : {"model-providers", "favourite-about-me"}) {
      ASSERT_TRUE(test::wait_for_control(app, control)) << control << " never showed\n" << app.output();
    }
    const Page page = settled_page();
    ASSERT_FALSE(page.pixels.empty()) << "the main window is not on the screen";
    ASSERT_GT(test::distinct(page.pixels), 100u) << "the main window's page is not drawn";
    const auto shot = [&](const std::string& name) {
      const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
      std::filesystem::create_directories(folder);
      EXPECT_EQ(std::system(("import -window root " + (folder / ("compositing-" + name + ".png")).string()).c_str()), 0);
    };
    std::vector<test::ScreenArea> covered;
    const auto expect_drawn = [&](const std::string& title, const std::string& name) {
      const Showing showing = drawn(title, page);
      shot(state + "-" + name);
      EXPECT_EQ(showing.fault, "");
      covered.push_back(showing.area);
    };

    const std::size_t before = app.output().size();
    test::xdotool("keydown Alt_R");
    ASSERT_TRUE(app.wait_for_output("[Recording] Started in batch mode", 30s)) << app.output().substr(before);
    EXPECT_TRUE(pulse.play(speech));
    expect_drawn("Recording", "overlay");
    test::xdotool("keyup Alt_R");

    ASSERT_TRUE(app.wait_for_output("[Notification] Showing notification: asr-error", 30s)) << app.output().substr(before);
    expect_drawn("Notification", "notification");
    // Its card closes by itself.
    EXPECT_TRUE(gone("Notification"));
    EXPECT_TRUE(gone("Recording"));

    // A right click on the tray icon over the middle of the main window, as the panel reports it.
    panel.click("ContextMenu", page.frame.x + page.frame.width / 2, page.frame.y + page.frame.height / 2);
    expect_drawn("Tray Menu", "tray-menu");
    test::xdotool("key Escape");
    EXPECT_TRUE(gone("Tray Menu"));

    // A region left unpainted differs in most of its pixels; the page's own
    // live parts (a provider's status dot) may change a few between the
    // page's capture and this one, as they did once (6 pixels of 84,000).
    bool shows_again = true;
    for (const test::ScreenArea& area : covered) {
      const auto few = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) / 1000;
      const bool same = test::eventually([&] { return page.changed_under(area) <= few; });
      EXPECT_TRUE(same) << page.changed_under(area) << " pixels of " << page.part(area).text()
                        << " still differ from the page's";
      shows_again = shows_again && same;
    }
    shot(state + "-after");
    if (!shows_again) {
      // What the page was compared against, beside the screen after.
      const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
      EXPECT_TRUE(test::save_ppm((folder / ("compositing-" + state + "-page.ppm")).string(), page.pixels, page.frame.width));
      ADD_FAILURE() << "page at " << page.frame.text() << "; the app's output:\n" << app.output();
    }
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

  // Closed to the tray, as at a start with the desktop before its compositor, and opened from the tray icon.
  ASSERT_TRUE(test::ask_to_close("Orvane"));
  ASSERT_TRUE(gone("Orvane"));
  ASSERT_TRUE(compositor.start()) << "xcompmgr took no hold of the screen";
  panel.click("Activate", 1200, 790);
  ASSERT_TRUE(test::eventually([] { return on_screen(test::named_window("Orvane")); })) << "the main window did not open";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "started"));
  ASSERT_TRUE(compositor.stop()) << "xcompmgr kept its hold of the screen";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "stopped"));
  ASSERT_TRUE(compositor.start()) << "xcompmgr took no hold of the screen";
  ASSERT_NO_FATAL_FAILURE(each_window_draws(app, speech, "started-again"));

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace compositing_change_test
}  // namespace orvane
