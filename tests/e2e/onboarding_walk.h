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

#include "support/running_child.h"

namespace orvane::test {

inline void press_keys(const std::string& keys) {
  ASSERT_EQ(std::system(("xdotool key --delay 80 " + keys).c_str()), 0) << keys;
}

// Waits for step `index` of the flow, then presses `keys` in the main window.
inline void onboarding_step(RunningChild& app, int index, const std::string& name, const std::string& keys) {
  using namespace std::chrono_literals;
  const std::string shown = "[Onboarding] Step " + std::to_string(index) + " (" + name + ") shown";
  ASSERT_TRUE(app.wait_for_output(shown, 60s)) << app.output();
  press_keys(keys);
}

// The app was started without --autostart, so its main window shows the flow.
// Ends with the hotkeys resumed; a profile without a hotkey then has right Alt.
inline void finish_onboarding(RunningChild& app) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
  ASSERT_EQ(std::system("xdotool search --sync --onlyvisible --name '^Orvane$' windowactivate --sync"), 0);
  press_keys("Return");
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 1, "shortcut", "Return"));
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 2, "dictation", "Return"));
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 3, "draft", "Return"));
  // The first role, then on to the continue button.
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 4, "role", "space Tab Return"));
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 5, "privacy", "Return"));
  // Back to the model choice, the second one (the user's own model services), and finish.
  ASSERT_NO_FATAL_FAILURE(onboarding_step(app, 6, "model", "shift+Tab Right Tab Return"));
  ASSERT_TRUE(app.wait_for_output("[Keyboard] Global hotkeys resumed", 60s)) << app.output();
}

}  // namespace orvane::test
