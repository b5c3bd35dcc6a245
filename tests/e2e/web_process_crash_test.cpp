// The pages' shared web process killed in the real executable (as WebKit
// crashes or the out-of-memory killer do): every window's page loads again,
// the main window shows its frame once more (the finished first-start flow
// stays finished), and a dictation afterwards is pasted as before. Killed
// four times within a minute, it is not started again: the window system's
// own message says so, and a second launch and the tray icon bring it back,
// to quit from.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"
#include "support/desktop/gtk_text_field.h"
#include "support/desktop/status_notifier_watcher.h"
#include "support/process_state.h"
#include "support/session_bus.h"

namespace orvane {
namespace web_process_crash_test {

using namespace std::chrono_literals;

constexpr const char* kRecognised = "你好";  // the stand-in model's text for Chinese
constexpr const char* kMainPageMounted = "[App] Completing initialization: loading devices";
constexpr const char* kLoadingScreenGone = "[LoadingScreen] Component unmounting";
constexpr const char* kFlowShown = "[Onboarding] Step 0 (welcome) shown";
constexpr const char* kFrameSettingsLoaded = "[HotkeyContext] Loaded enable_mouse_trigger";

constexpr const char* kMessageRole = "orvane-pages-stopped";

// The role of the window that has the keyboard, empty when it has none; none
// while no window has the keyboard or the one the window manager names is gone.
std::optional<std::string> focused_role() {
  FILE* pipe = popen("xprop -id \"$(xdotool getactivewindow 2>/dev/null)\" WM_WINDOW_ROLE 2>/dev/null", "r");
  if (pipe == nullptr) return std::nullopt;
  std::string answer;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) answer += chunk;
  if (pclose(pipe) != 0) return std::nullopt;
  const auto open = answer.find('"');
  const auto close = answer.rfind('"');
  return open == std::string::npos || close == open ? std::string() : answer.substr(open + 1, close - open - 1);
}

std::string focused_window() {
  const auto role = focused_role();
  return role ? "the keyboard is on a window of role \"" + *role + "\"" : "no window has the keyboard";
}

// The message of the stopped pages has the keyboard.
bool message_focused() { return focused_role() == kMessageRole; }

// The message is closed and the window manager has given the keyboard to a
// window that is still there: the message's window is gone as soon as it
// closes, before the window manager has moved the keyboard on.
bool message_closed() {
  const auto role = focused_role();
  return role && *role != kMessageRole;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++found;
  return found;
}

struct WebProcessCrash : test::DictationDesktop {
  void SetUp() override { prepare(std::nullopt); }
  // A tap of right Alt as long as a person's.
  static void tap() { test::xdotool("keydown Alt_R sleep 0.12 keyup Alt_R"); }
};

TEST_F(WebProcessCrash, EveryPageComesBackAndADictationAfterwardsIsPasted) {
  const std::filesystem::path speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_TRUE(app.wait_for_output(kMainPageMounted, 30s)) << app.output();

  const auto web_processes = test::descendants_named(app.pid(), "WebKitWebProces");
  ASSERT_EQ(web_processes.size(), 1u) << "the five pages share one web process";
  ASSERT_EQ(::kill(web_processes.front(), SIGKILL), 0);
  for (const char* label : {"main", "overlay", "tray-menu", "notification", "agent-log"}) {
    EXPECT_TRUE(app.wait_for_output("[Window] The " + std::string(label) + " page is loaded again", 60s))
        << label << "\n" << app.output();
  }
  ASSERT_TRUE(app.wait_for_output(kMainPageMounted, 2, 60s)) << "the main page did not run again\n" << app.output();
  // The frame comes back, not the first start's flow: the page's storage outlived its process.
  ASSERT_TRUE(app.wait_for_output(kLoadingScreenGone, 2, 60s)) << app.output();
  const std::string shown = app.output().substr(0, app.output().rfind(kLoadingScreenGone));
  ASSERT_TRUE(app.wait_for_output(kFrameSettingsLoaded, count(shown, kFrameSettingsLoaded) + 1, 60s)) << app.output();
  const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
  std::filesystem::create_directories(folder);
  EXPECT_EQ(std::system(("import -window root " + (folder / "web-process-crash-main-again.png").string()).c_str()), 0);

  test::GtkTextField field;
  ASSERT_TRUE(field.focused());
  tap();
  ASSERT_TRUE(app.wait_for_output("[Recording] Started in batch mode", 30s)) << app.output();
  EXPECT_TRUE(pulse.play(speech));
  // The overlay's page draws its capsule again while the recording runs.
  EXPECT_EQ(std::system(("import -window root " + (folder / "web-process-crash-overlay-again.png").string()).c_str()), 0);
  tap();
  EXPECT_EQ(field.text_when(kRecognised, 30s), kRecognised) << app.output();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  EXPECT_EQ(app.output().find(kFlowShown), app.output().rfind(kFlowShown)) << "the flow came back\n" << app.output();
}

TEST_F(WebProcessCrash, StoppedForGoodTheNativeMessageSaysSoAndASecondLaunchAndTheTrayIconBringItBackToQuitFrom) {
  // The stand-in panel on a bus of this test's own, where it sees this app's
  // tray icon alone: on the run's bus, any app that another test starts at the
  // same time registered its icon with it, and the click went to that app.
  test::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon for the panel's watcher";
  test::StatusNotifierWatcher panel(bus.address());
  const auto on_private_bus = [&] {
    std::vector<std::string> env = environment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
    return env;
  };
  test::RunningChild app({ORVANE_EXECUTABLE}, on_private_bus());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_TRUE(app.wait_for_output(kMainPageMounted, 30s)) << app.output();
  ASSERT_TRUE(test::eventually([&] { return !panel.registered().empty(); })) << "the tray icon did not register";

  for (std::size_t kill = 1; kill <= 4; ++kill) {
    std::vector<pid_t> running;
    ASSERT_TRUE(test::eventually([&] { return !(running = test::descendants_named(app.pid(), "WebKitWebProces")).empty(); }))
        << "kill " << kill << "\n" << app.output();
    for (pid_t pid : running) ::kill(pid, SIGKILL);
    if (kill < 4) {
      ASSERT_TRUE(app.wait_for_output("[Window] The main page is loaded again", kill, 60s)) << app.output();
    }
  }
  ASSERT_TRUE(app.wait_for_output(
      "[Window] The pages' web process ended 4 times within a minute; the pages are not loaded again", 60s))
      << app.output();
  // The window system's own message, above the main window that its page left blank, with the keyboard.
  ASSERT_TRUE(test::eventually(message_focused)) << focused_window() << "\n" << app.output();
  const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
  std::filesystem::create_directories(folder);
  EXPECT_EQ(std::system(("import -window root " + (folder / "web-process-stopped-message.png").string()).c_str()), 0);
  test::xdotool("key Escape");
  ASSERT_TRUE(test::eventually(message_closed)) << "Escape left the message open; " << focused_window();

  // A second launch, which would bring the main window forward, brings the message back.
  {
    test::RunningChild second({ORVANE_EXECUTABLE}, on_private_bus());
    EXPECT_EQ(second.stop(0, 30s), 0) << second.output();
  }
  ASSERT_TRUE(app.wait_for_output("[Single Instance] Main window focused", 30s)) << app.output();
  ASSERT_TRUE(test::eventually(message_focused)) << focused_window() << "\n" << app.output();
  test::xdotool("key Escape");
  ASSERT_TRUE(test::eventually(message_closed)) << focused_window();

  // A right click on the tray icon, as the panel reports it, brings the message back instead of an empty menu.
  panel.click("ContextMenu", 1200, 790);
  ASSERT_TRUE(test::eventually(message_focused)) << focused_window() << "\n" << app.output();
  test::xdotool("key alt+q");
  EXPECT_EQ(app.stop(0, 30s), 0) << app.output();
}

}  // namespace web_process_crash_test
}  // namespace orvane
