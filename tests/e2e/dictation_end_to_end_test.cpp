// The first dictation from end to end: the real executable on a private X
// display with openbox and a private PulseAudio server. xdotool holds the
// configured hotkey while espeak-ng's speech plays into the virtual
// microphone; the stand-in SenseVoice model recognises it; the text is
// pasted into a focused GTK field of this test, the user's clipboard is
// back afterwards, and the record with its audio is in the history.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/linux/x11_clipboard.h"
#include "support/app_environment.h"
#include "support/desktop/gtk_text_field.h"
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
  "language": "zh",
  "unified_hotkey_mode": "LongPressRecord",
  "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}
})";
// For Chinese the stand-in model writes "你", "好" and "。" whatever it hears;
// the trailing full stop goes by default ("remove_trailing_period").
constexpr const char* kRecognised = "你好";

void xdotool(const std::string& arguments) {
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// Polls something another process changes, until `done` or a few seconds pass.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

struct DictationEndToEnd : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display.ready()) << "cannot start Xvfb with openbox";
    ASSERT_TRUE(pulse.ready()) << "cannot start PulseAudio";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    fs::create_directories(models_dir());
    fs::copy(test::fixture_path("onnx/sensevoice-small"), models_dir() / "sensevoice-small");
    std::ofstream(config_dir() / "config.json", std::ios::binary) << kConfig;
  }

  fs::path config_dir() const { return home / "config" / "Orvane"; }
  fs::path models_dir() const { return config_dir() / "models"; }

  std::vector<std::string> environment() const {
    std::vector<std::string> env = test::app_environment(display.name(), home.path());
    env.push_back("PULSE_SERVER=" + pulse.address());
    return env;
  }

  test::XDisplay display{/*with_window_manager=*/true};
  test::PulseServer pulse;
  test::TempDir home;
};

TEST_F(DictationEndToEnd, HeldHotkeyAndSpeechBecomeTextInTheFocusedFieldAndAHistoryRecord) {
  const fs::path speech = pulse.speech_file("Hello from Orvane. This is the first dictation.");
  auto user_clipboard = platform::linux_desktop::X11Clipboard::open();
  ASSERT_TRUE(user_clipboard) << user_clipboard.error();
  ASSERT_TRUE((*user_clipboard)->set_text("copied before"));

  test::RunningChild app({ORVANE_EXECUTABLE, "--autostart"}, environment());
  ASSERT_TRUE(app.wait_for_output("[Keyboard-FastAlt] Hook installed", 60s)) << app.output();
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  xdotool("keydown Alt_R");
  const bool started = app.wait_for_output("[Recording] Started in batch mode", 30s);
  if (started) {
    EXPECT_TRUE(pulse.play(speech));
  }
  xdotool("keyup Alt_R");
  ASSERT_TRUE(started) << app.output();

  EXPECT_EQ(field.text_when(kRecognised, 30s), kRecognised) << app.output();
  EXPECT_TRUE(eventually([&] { return (*user_clipboard)->read_text().value_or(std::nullopt) == "copied before"; }))
      << "the user's clipboard is back";
  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app.output();

  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object()) << test::read_file(config_dir() / "transcriptions.json");
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  const auto& record = history["records"][0];
  EXPECT_EQ(record["text"], kRecognised);
  EXPECT_EQ(record["status"], "success");
  EXPECT_EQ(record["record_type"], "voice_input");
  EXPECT_EQ(record["asr_provider"], "local");
  EXPECT_GE(record["duration_ms"].get<int>(), 1000) << "the speech was recorded";
  const fs::path audio = config_dir() / record["audio_file"].get<std::string>();
  EXPECT_TRUE(record["audio_file"].get<std::string>().starts_with("recordings/"));
  EXPECT_GT(fs::file_size(audio), 48000u) << audio;

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace
}  // namespace orvane
