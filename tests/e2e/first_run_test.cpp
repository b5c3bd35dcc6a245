// A first start as it happens when the desktop starts the app: the real
// executable on a profile whose first-run flow is not done, started in the
// tray (start with the desktop, silent start). The flow keeps every hotkey
// paused, so it has to be on screen; and a recording that a held hotkey
// keeps going when the flow pauses them ends with the pause.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"

namespace orvane {
namespace first_run_test {

using namespace std::chrono_literals;

constexpr const char* kStarted = "[Recording] Started in batch mode";

struct FirstRun : test::DictationDesktop {
  void SetUp() override { prepare(test::kHeldRightAltConfig); }

  static bool main_window_on_screen() {
    return std::system("timeout 20 xdotool search --sync --onlyvisible --name '^Orvane$' >/dev/null") == 0;
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++found;
    return found;
  }
};

TEST_F(FirstRun, AStartInTheTrayPutsTheFlowOnScreenAndTheHotkeyDictatesAfterIt) {
  const auto speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE, "--autostart"}, environment());
  ASSERT_TRUE(app.wait_for_output("Autostart with silent_start enabled: window hidden", 60s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
  ASSERT_TRUE(main_window_on_screen()) << "the hotkeys are paused with nothing on screen\n" << app.output();

  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_NO_FATAL_FAILURE(dictate(app, speech));
  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app.output();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

// Right Alt goes down as soon as the hotkey works and stays down: the long
// press records while the page that pauses the hotkeys is still loading, and
// the paused monitor never sees the key go up. A start in the tray: its
// hotkeys work before its hidden page starts loading (a shown window's come
// up with its page, which then pauses them at once). A start whose page
// paused them before the press counted as long (a quick machine loads it
// within that wait) shows nothing of this: the app is started again.
TEST_F(FirstRun, ARecordingThatAHeldHotkeyKeepsGoingEndsWhenTheFlowPausesTheHotkeys) {
  constexpr const char* kPaused = "[Keyboard] Global hotkeys paused for configuration";
  std::optional<test::RunningChild> started;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    started.emplace(std::vector<std::string>{ORVANE_EXECUTABLE, "--autostart"}, environment());
    test::RunningChild& app = *started;
    ASSERT_TRUE(app.wait_for_output("[Keyboard-FastAlt] Hook installed", 60s)) << app.output();
    test::xdotool("keydown Alt_R");
    ASSERT_TRUE(app.wait_for_output(kPaused, 60s)) << app.output();
    if (app.output().find(kStarted) < app.output().find(kPaused)) break;
    test::xdotool("keyup Alt_R");
    EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
    started.reset();
  }
  ASSERT_TRUE(started) << "in five starts the page paused the hotkeys before the long press began a recording";
  test::RunningChild& app = *started;
  EXPECT_TRUE(app.wait_for_output("[Keyboard] Hotkeys paused while a hotkey holds the recording", 60s)) << app.output();
  // The recording stops, with the key still down.
  EXPECT_TRUE(app.wait_for_output("phase=batch_audio_collected", 30s)) << app.output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(count(app.output(), kStarted), 1u) << "nothing records while the flow is open\n" << app.output();
  test::xdotool("keyup Alt_R");
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace first_run_test
}  // namespace orvane
