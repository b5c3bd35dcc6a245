// Dictation as a new user meets it: the real executable on a fresh profile
// (no config.json), so the default configuration holds: a short tap of the
// right Alt key starts a recording and the next tap ends it. Taps are as long
// as a person's; the stand-in SenseVoice model hears the speech played into
// the private PulseAudio microphone and the text lands in a focused field.
// After each step the process is still up and every dictation has its record.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"
#include "history/live_store.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane {
namespace fresh_profile_dictation_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// For Chinese, the default language, the stand-in model writes "你好。" whatever
// it hears; the trailing full stop goes by default.
constexpr const char* kRecognised = "你好";
constexpr const char* kStarted = "[Recording] Started in batch mode";

struct FreshProfileDictation : test::DictationDesktop {
  void SetUp() override { prepare(std::nullopt); }

  // A tap of right Alt as long as a person's.
  static void tap() { test::xdotool("keydown Alt_R sleep 0.12 keyup Alt_R"); }

  // Tap, the speech (or `silence_for` of a silent microphone), tap. The
  // recording is the app's `nth` since it started.
  void dictate_by_taps(test::RunningChild& app, std::size_t nth, const std::optional<fs::path>& speech,
                       std::chrono::milliseconds silence_for = 1500ms) {
    tap();
    ASSERT_TRUE(app.wait_for_output(kStarted, nth, 30s)) << app.output();
    if (speech) {
      EXPECT_TRUE(pulse.play(*speech));
    } else {
      std::this_thread::sleep_for(silence_for);
    }
    tap();
  }

  // The history as the app left it: its file and the journal beside it.
  std::vector<nlohmann::json> records() const {
    std::vector<nlohmann::json> stored;
    auto read = history::read_history(config_dir(), [&](const history::LiveHistory& live) {
      for (const auto& record : live.records.records()) stored.push_back(nlohmann::json::parse(record.text));
    });
    EXPECT_TRUE(read) << read.error();
    return stored;
  }

  // A first start: its main window walks onboarding, which keeps the hotkeys
  // paused until it is finished, and stays open; a field opened after it has the focus.
  void start(std::optional<test::RunningChild>& app) {
    app.emplace(std::vector<std::string>{ORVANE_EXECUTABLE}, environment());
    ASSERT_TRUE(app->wait_for_output("[Keyboard-FastAlt] Hook installed", 60s)) << app->output();
    ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(*app));
  }
};

// One test in this program uses a text field: the test process's GTK keeps
// its display, which the next test's desktop replaces.
TEST_F(FreshProfileDictation, ShortTapsDictateBackToBackAndAfterASilentMicrophone) {
  const fs::path speech = pulse.speech_file("Hello from Orvane.");
  std::optional<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 1, speech));
  ASSERT_EQ(field.text_when(kRecognised, 30s), kRecognised) << app->output();
  // The next dictation starts at once, while that paste still waits to put
  // the user's clipboard back.
  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 2, speech));
  const std::string twice = std::string(kRecognised) + kRecognised;
  ASSERT_EQ(field.text_when(twice, 30s), twice) << app->output();

  // A microphone that hears nothing for over a second, then a dictation again.
  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 3, std::nullopt));
  ASSERT_TRUE(app->wait_for_output("Hardware-silent input detected", 30s)) << app->output();
  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 4, speech));
  const std::string thrice = twice + kRecognised;
  ASSERT_EQ(field.text_when(thrice, 30s), thrice) << app->output();
  ASSERT_TRUE(app->wait_for_output("phase=voice_input_pipeline_finished", 3, 30s)) << app->output();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();

  const auto stored = records();
  ASSERT_EQ(stored.size(), 3u);
  for (const auto& record : stored) {
    EXPECT_EQ(record["text"], kRecognised) << record.dump(2);
    EXPECT_EQ(record["status"], "success") << record.dump(2);
  }
}

// Other programs read transcriptions.json alone: after ten dictations and a
// clean exit it holds them all, and no journal is left beside it.
TEST_F(FreshProfileDictation, TenDictationsAndACleanExitLeaveTheWholeHistoryInTheFile) {
  const fs::path speech = pulse.speech_file("Hello.");
  std::optional<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start(app));
  for (std::size_t nth = 1; nth <= 10; ++nth) {
    ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, nth, speech));
    ASSERT_TRUE(app->wait_for_output("phase=voice_input_pipeline_finished", nth, 30s)) << app->output();
  }
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();

  EXPECT_FALSE(fs::exists(config_dir() / "transcriptions.journal"));
  const auto file = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(file.is_object()) << test::read_file(config_dir() / "transcriptions.json");
  ASSERT_EQ(file["records"].size(), 10u) << file.dump(2);
  for (const auto& record : file["records"]) EXPECT_EQ(record["text"], kRecognised) << record.dump(2);
}

// Escape during a recording cancels it; the next dictation is recorded.
TEST_F(FreshProfileDictation, EscapeCancelsARecordingAndTheNextOneWorks) {
  const fs::path speech = pulse.speech_file("Hello from Orvane.");
  std::optional<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start(app));

  tap();
  ASSERT_TRUE(app->wait_for_output(kStarted, 30s)) << app->output();
  std::this_thread::sleep_for(700ms);
  test::xdotool("key Escape");
  ASSERT_TRUE(app->wait_for_output("ESC cancel requested", 30s)) << app->output();
  std::this_thread::sleep_for(500ms);

  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 2, speech));
  ASSERT_TRUE(app->wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app->output();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();
  // The cancelled recording is kept as such once its undo window has passed.
  std::size_t dictated = 0;
  for (const auto& record : records()) {
    if (record["status"] != "success") continue;
    EXPECT_EQ(record["text"], kRecognised) << record.dump(2);
    ++dictated;
  }
  EXPECT_EQ(dictated, 1u);
}

// A Bluetooth microphone's capture thread is ended at every stop; the
// dictations go on and keep their records.
TEST_F(FreshProfileDictation, ABluetoothMicrophoneDictatesTwice) {
  const std::string made = test::run_command(
      "pactl unload-module module-virtual-source && "
      "pactl load-module module-virtual-source source_name=bt_mic master=spk.monitor "
      "source_properties=device.bus=bluetooth && pactl set-default-source bt_mic");
  const fs::path speech = pulse.speech_file("Hello from Orvane.");
  std::optional<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start(app));

  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 1, speech));
  ASSERT_TRUE(app->wait_for_output("phase=voice_input_pipeline_finished", 30s)) << made << app->output();
  ASSERT_NO_FATAL_FAILURE(dictate_by_taps(*app, 2, speech));
  ASSERT_TRUE(app->wait_for_output("phase=voice_input_pipeline_finished", 2, 30s)) << app->output();
  EXPECT_TRUE(app->wait_for_output("[Audio] Bluetooth: releasing AudioThread", 2, 30s)) << made << app->output();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();
  EXPECT_EQ(records().size(), 2u);
}

}  // namespace fresh_profile_dictation_test
}  // namespace orvane
