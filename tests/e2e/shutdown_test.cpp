// The application ends while the hotkey keeps being pressed and the
// microphone keeps capturing: the hooks, their timers and the capture thread
// stop before the runtime, and the runtime before the state. quit_app runs
// over the fake desktop in this process; SIGTERM and Ctrl+C end the real
// executable on a private X display with openbox and PulseAudio. Under the
// sanitizer preset both are built with AddressSanitizer, so a use after free
// in the shutdown fails the test (an abort, or its report in the output).
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config_dir.h"
#include "e2e/onboarding_walk.h"
#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"
#include "recording/recording_state.h"
#include "support/app_environment.h"
#include "support/files.h"
#include "support/pulse_server.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Hold the right Alt key to record: the default hotkey, with recording on the long press.
constexpr const char* kConfig = R"({
  "config_version": 3,
  "silent_start": true,
  "unified_hotkey_mode": "LongPressRecord",
  "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}
})";

// A configuration folder with the stand-in speech model: without a model the
// gateway refuses every recording.
void write_profile(const fs::path& config_dir) {
  fs::create_directories(config_dir / "models");
  fs::copy(test::fixture_path("onnx/sensevoice-small"), config_dir / "models" / "sensevoice-small");
  std::ofstream(config_dir / "config.json", std::ios::binary) << kConfig;
}

// Runs `step` on a thread of its own until the object goes.
class Repeatedly {
 public:
  template <class F>
  explicit Repeatedly(F step)
      : thread_([this, step = std::move(step)] {
          while (!done_.load()) step();
        }) {}
  ~Repeatedly() {
    done_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(Shutdown, QuitAppWhileHotkeyPressesAndCaptureKeepArriving) {
  test::TempDir base;
  core::ScopedConfigBaseOverride override_config(base.path());
  write_profile(*core::app_config_dir());

  test::FakeApplication app(std::make_shared<platform::fake::FakeWindowSystem>());
  auto fake_windows = app.windows;
  ASSERT_TRUE(app.setup([&fake_windows]() -> Result<void> {
    fake_windows->create_windows();
    return {};
  }));
  const std::vector<input::HotkeyKey> hotkey{input::HotkeyKey::RAlt};
  std::atomic<int> presses = 0;
  {
    Repeatedly hotkey_presses([&] {
      // Short and long presses: the microphone's thread moves the desktop clock quickly.
      if (app.desktop.press(hotkey)) ++presses;
      std::this_thread::sleep_for(100ms);
      (void)app.desktop.release(hotkey);
    });
    Repeatedly microphone([&] { app.desktop.advance(10ms); });
    // Until a long press has started a recording, whose capture then runs.
    auto recording_state = app.states.recording_state.get();
    ASSERT_TRUE(recording_state);
    for (int i = 0; i < 10000 && !recording_state->recording(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(recording_state->recording()) << presses.load() << " presses";

    EXPECT_EQ(app.invoke("quit_app").value_or("failed"), nlohmann::json(nullptr));
    EXPECT_EQ(app.exit_code.load(), 0);
    app.application.shutdown();
    EXPECT_FALSE(app.states.input.get());
    std::this_thread::sleep_for(50ms);  // presses and capture go on against the stopped application
  }
}

// The real executable; the test's threads press the hotkey and the microphone hears silence.
class ShutdownSignals : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ready()) << "cannot start Xvfb with openbox";
    ASSERT_TRUE(pulse.ready()) << "cannot start PulseAudio";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    write_profile(home / "config" / "Orvane");
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> env = test::app_environment(display.name(), home.path());
    env.push_back("PULSE_SERVER=" + pulse.address());
    // At exit LeakSanitizer stops every thread to scan it and faults on the web
    // view's; this test looks for a use after free, not for a leak.
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); });
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan_options ? std::string(asan_options) + ":" : "") + "detect_leaks=0");
    return env;
  }

  test::XDisplay display{/*with_window_manager=*/true};
  test::PulseServer pulse;
  test::TempDir home;
};

TEST_P(ShutdownSignals, WhileHotkeyPressesAndCaptureKeepArrivingEndsWithCodeZero) {
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  {
    // Held long enough to record, so that capture runs between the presses.
    Repeatedly hotkey_presses([] {
      (void)std::system("xdotool keydown Alt_R sleep 0.4 keyup Alt_R sleep 0.05");
    });
    ASSERT_TRUE(app.wait_for_output("[Recording] Started in batch mode", 30s)) << app.output();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(app.stop(GetParam(), 60s), 0) << app.output();
  }
  EXPECT_NE(app.output().find("[App] Exiting with code 0"), std::string::npos) << app.output();
  EXPECT_EQ(app.output().find("AddressSanitizer"), std::string::npos) << app.output();
  EXPECT_EQ(app.output().find("runtime error:"), std::string::npos) << app.output();
}

INSTANTIATE_TEST_SUITE_P(TermAndInterrupt, ShutdownSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace
}  // namespace orvane
