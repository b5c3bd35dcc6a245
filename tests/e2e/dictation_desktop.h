#pragma once
// The desktop of an end-to-end dictation: a private X display with openbox,
// a private PulseAudio server, a home folder with the stand-in SenseVoice
// model and a configuration, and the real executable's environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/onboarding_walk.h"
#include "support/app_environment.h"
#include "support/files.h"
#include "support/pulse_server.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "support/eventually.h"
#include "support/x_display.h"

namespace orvane::test {

// Right Alt held records (the hotkey's long press); the window stays in the
// tray at a start with the desktop.
inline constexpr const char* kHeldRightAltConfig = R"({
  "config_version": 3,
  "silent_start": true,
  "language": "zh",
  "unified_hotkey_mode": "LongPressRecord",
  "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}
})";

inline void xdotool(const std::string& arguments) {
  ASSERT_EQ(std::system((kBoundedXdotool + arguments).c_str()), 0) << arguments;
}


// A configuration in which a short press of Right Alt records and a long one
// asks the voice assistant, served by the model service at `endpoint`.
inline std::string assistant_config_json(const std::string& endpoint, const std::string& api_key) {
  return R"({
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "ShortPressRecord",
      "unified_hotkey": {"keys": ["RAlt"], "block_keys": true},
      "ai": {
        "input_assistant": {"provider": "deepseek", "model": "local-model", "use_screenshot": false},
        "providers": {"deepseek": {"enabled": true, "endpoint": ")" +
         endpoint + R"(", "api_key": ")" + api_key + R"("}}
      }
    })";
}

struct DictationDesktop : ::testing::Test {
  // `screen`: the X screen, width x height x depth.
  explicit DictationDesktop(const std::string& screen = "1280x800x24") : display(/*with_window_manager=*/true, screen) {}

  // Writes `config_json` as the user's config.json before the app starts;
  // without one the app starts on a fresh profile.
  void prepare(const std::optional<std::string>& config_json) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(display.ready()) << "cannot start Xvfb with openbox";
    ASSERT_TRUE(pulse.ready()) << "cannot start PulseAudio";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    fs::create_directories(models_dir());
    fs::copy(fixture_path("onnx/sensevoice-small"), models_dir() / "sensevoice-small");
    if (config_json) std::ofstream(config_dir() / "config.json", std::ios::binary) << *config_json;
  }

  std::filesystem::path config_dir() const { return home / "config" / "Orvane"; }
  std::filesystem::path models_dir() const { return config_dir() / "models"; }

  // Holds Right Alt, the configured hotkey, while `speech` plays into the
  // microphone, then lets go. `mode`: "batch", or "streaming" for a cloud
  // service that recognises while the user speaks.
  void dictate(RunningChild& app, const std::filesystem::path& speech, const std::string& mode = "batch") {
    using namespace std::chrono_literals;
    xdotool("keydown Alt_R");
    const bool started = app.wait_for_output("[Recording] Started in " + mode + " mode", 30s);
    if (started) {
      EXPECT_TRUE(pulse.play(speech));
    }
    xdotool("keyup Alt_R");
    ASSERT_TRUE(started) << app.output();
  }

  // `drawing`: how the executable's web views draw.
  std::vector<std::string> environment(WebDrawing drawing = WebDrawing::kWithoutCompositing) const {
    std::vector<std::string> env = app_environment(display.name(), home.path(), drawing);
    env.push_back("PULSE_SERVER=" + pulse.address());
    return env;
  }

  XDisplay display;
  PulseServer pulse;
  TempDir home;
};

}  // namespace orvane::test
