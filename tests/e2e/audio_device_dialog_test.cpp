// The microphone dialog of the settings in the real executable, walked by
// keyboard as a user does: its level meter captures from the private
// PulseAudio microphone while it is open and shown, Escape closes the dialog
// alone, with the capture ended, while the settings stay shown, and a window
// closed to the tray with the dialog open holds no microphone.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"
#include "support/desktop/x_screen.h"

namespace orvane {
namespace audio_device_dialog_test {

using namespace std::chrono_literals;

struct AudioDeviceDialog : test::DictationDesktop {
  void SetUp() override { prepare(std::nullopt); }

  // The capture streams of process `pid` that are running, as `pactl list
  // source-outputs` reports them. The app keeps its stream, corked, between uses.
  std::size_t running_captures(pid_t pid) const {
    std::istringstream listing(test::run_command("pactl list source-outputs"));
    const std::string ours = "application.process.id = \"" + std::to_string(pid) + "\"";
    std::size_t running = 0;
    bool corked = true;
    for (std::string line; std::getline(listing, line);) {
      if (line.starts_with("Source Output #")) corked = true;
      if (line.find("Corked: no") != std::string::npos) corked = false;
      if (line.find(ours) != std::string::npos && !corked) ++running;
    }
    return running;
  }
};

TEST_F(AudioDeviceDialog, EscapeClosesOnlyTheDialogAndEndsItsCapture) {
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  ASSERT_EQ(running_captures(app.pid()), 0u) << test::run_command("pactl list source-outputs");

  // Ctrl+, opens the settings with the focus on their way back; the second
  // section is the recording one, whose first control opens the dialog.
  const auto capturing = [&] {
    return test::eventually([&] { return running_captures(app.pid()) == 1; });
  };
  const auto stopped = [&] {
    return test::eventually([&] { return running_captures(app.pid()) == 0; });
  };
  ASSERT_TRUE(app.wait_for_output("[App] Completing initialization", 30s)) << app.output();
  // The frame comes a moment later, once the devices are listed: a Ctrl+,
  // before it opens the settings as the frame mounts, without the focus in
  // them. The settings page mounts with the frame and reads the hotkey back
  // after its first save.
  ASSERT_TRUE(app.wait_for_output("[HotkeyContext] Loaded recording_hotkey", 30s)) << app.output();
  // Each key is handled before the next: the layer and the section are
  // rendered, and the focus moved, while the page handles the key itself.
  test::press_keys("ctrl+comma Tab Tab Return Tab Tab Tab Tab Return");
  ASSERT_TRUE(app.wait_for_output("[VolumeMonitoring] Started successfully", 30s)) << app.output();
  ASSERT_TRUE(capturing()) << test::run_command("pactl list source-outputs");

  test::press_keys("Escape");
  EXPECT_TRUE(stopped()) << test::run_command("pactl list source-outputs");
  // The settings are still shown, with the focus back on the control that
  // opened the dialog: Return opens it again.
  test::press_keys("Return");
  ASSERT_TRUE(capturing()) << test::run_command("pactl list source-outputs");

  // Closed to the tray with the dialog open, the window's meter lets go of the
  // microphone; launched again, the window shows the dialog measuring again.
  ASSERT_TRUE(test::ask_to_close("Orvane"));
  EXPECT_TRUE(stopped()) << test::run_command("pactl list source-outputs");
  test::RunningChild second({ORVANE_EXECUTABLE}, environment());
  EXPECT_EQ(second.stop(0, 30s), 0) << second.output();
  ASSERT_TRUE(capturing()) << test::run_command("pactl list source-outputs");

  // Escape twice: the dialog, then the settings; nothing captures any more.
  ASSERT_EQ(std::system("timeout 20 xdotool search --sync --onlyvisible --name '^Orvane$' windowactivate --sync"), 0);
  test::press_keys("Escape Escape");
  EXPECT_TRUE(stopped()) << test::run_command("pactl list source-outputs");
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace audio_device_dialog_test
}  // namespace orvane
