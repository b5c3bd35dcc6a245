#pragma once
// A first start's onboarding, walked in the real executable's main window the
// way a keyboard user walks it: until it is finished the page keeps the
// global hotkeys paused, and its completion lives in the web view's storage,
// which no test can write for it. The page's console lines
// (ORVANE_WEBVIEW_CONSOLE, set by app_environment) say which step shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/pulse_server.h"
#include "support/running_child.h"
#include "support/x_display.h"

namespace orvane::test {

// The keys that walk onboarding from its welcome to its model step, step by
// step: every step takes the keyboard at its main control, so Return goes on;
// the role step takes its first role, then goes on to the continue button.
struct OnboardingStepKeys {
  const char* name;
  const char* keys;
};
inline constexpr OnboardingStepKeys kOnboardingToModelStep[] = {
    {"welcome", "Return"}, {"shortcut", "Return"}, {"dictation", "Return"},
    {"draft", "Return"},   {"role", "space Tab Return"}, {"privacy", "Return"}};
// At the model step: back to the model choice, the second one (the user's own
// model services), and finish.
inline constexpr const char* kOwnModelServicesKeys = "shift+Tab Right Tab Return";

inline void press_keys(const std::string& keys) {
  ASSERT_EQ(std::system(("xdotool key --delay 80 " + keys).c_str()), 0) << keys;
}

// xdotool's --sync waits have no end of their own: a main window that never
// comes on screen would hold the test until CTest's timeout, with nothing said.
// Ahead of the load where the test may raise it (as the test display's X
// server is), so that a key held 120 ms reaches the server as 120 ms.
inline constexpr const char* kBoundedXdotool = "timeout 60 nice -n -10 xdotool ";

// The main window, once it is on screen and the window manager has managed
// it, given the keyboard as a click on it would.
inline void activate_main_window(RunningChild& app) {
  using namespace std::chrono_literals;
  const auto windows = [] {
    return "the app's windows:\n" + run_command("xwininfo -root -tree | grep -i -e orvane -e 'has no name' | head -n 40");
  };
  const std::string found =
      run_command(std::string(kBoundedXdotool) + "search --sync --onlyvisible --name '^Orvane$' 2>/dev/null | head -n 1");
  const unsigned long window = std::strtoul(found.c_str(), nullptr, 10);
  ASSERT_NE(window, 0u) << "the main window did not come on screen within 60 s; " << windows() << app.output();
  ASSERT_TRUE(managed_by_window_manager(window, 60s))
      << "the main window is on screen, but the window manager has not managed it within 60 s; " << windows()
      << app.output();
  const std::string activate = std::string(kBoundedXdotool) + "windowactivate --sync " + std::to_string(window) + " >/dev/null";
  ASSERT_EQ(std::system(activate.c_str()), 0)
      << "the main window did not take the keyboard within 60 s; " << windows() << app.output();
}

inline constexpr const char* kStepShown = "[Onboarding] Step ";

// Waits for step `index` of the flow, then presses `keys` in the main window.
inline void onboarding_step(RunningChild& app, int index, const std::string& name, const std::string& keys) {
  using namespace std::chrono_literals;
  const std::string shown = "[Onboarding] Step " + std::to_string(index) + " (" + name + ") shown";
  ASSERT_TRUE(app.wait_for_output(shown, 60s)) << app.output();
  // Each step is shown once and in turn: a key that reached the page more
  // than once (or early) took it past the step the walk is at.
  std::size_t steps_shown = 0;
  for (auto at = app.output().find(kStepShown); at != std::string::npos; at = app.output().find(kStepShown, at + 1)) {
    ++steps_shown;
  }
  ASSERT_EQ(steps_shown, static_cast<std::size_t>(index) + 1) << "the page is past step " << index << ":\n" << app.output();
  press_keys(keys);
}

// The app was started without --autostart, so its main window shows the flow.
// Ends with the hotkeys resumed; a profile without a hotkey then has right Alt.
inline void finish_onboarding(RunningChild& app) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(activate_main_window(app));
  int index = 0;
  for (const auto& step : kOnboardingToModelStep) {
    ASSERT_NO_FATAL_FAILURE(onboarding_step(app, index++, step.name, step.keys));
  }
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, index, "model", kOwnModelServicesKeys));
  ASSERT_TRUE(app.wait_for_output("[Keyboard] Global hotkeys resumed", 60s)) << app.output();
}

}  // namespace orvane::test
