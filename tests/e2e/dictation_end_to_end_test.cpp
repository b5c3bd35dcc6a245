// The first dictation from end to end: the real executable on a private X
// display with openbox and a private PulseAudio server. xdotool holds the
// configured hotkey while espeak-ng's speech plays into the virtual
// microphone; the stand-in SenseVoice model recognises it; the text is
// pasted into a focused GTK field of this test, the user's clipboard is
// back afterwards, and the record with its audio is in the history.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "platform_linux/x11_clipboard.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane {
namespace dictation_end_to_end_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// For Chinese the stand-in model writes "你", "好" and "。" whatever it hears;
// the trailing full stop goes by default ("remove_trailing_period").
constexpr const char* kRecognised = "你好";

struct DictationEndToEnd : test::DictationDesktop {
  void SetUp() override { prepare(test::kHeldRightAltConfig); }
};

TEST_F(DictationEndToEnd, HeldHotkeyAndSpeechBecomeTextInTheFocusedFieldAndAHistoryRecord) {
  const fs::path speech = pulse.speech_file("Hello from Orvane. This is the first dictation.");
  auto user_clipboard = platform::linux_desktop::X11Clipboard::open();
  ASSERT_TRUE(user_clipboard) << user_clipboard.error();
  ASSERT_TRUE((*user_clipboard)->set_text("copied before"));

  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  // Finishing onboarding turns on the start with the desktop, right after the hotkeys.
  EXPECT_TRUE(test::eventually([&] { return fs::exists(home / "config" / "autostart" / "com.orvane.voice-typing.desktop"); }))
      << app.output();
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech);

  EXPECT_EQ(field.text_when(kRecognised, 30s), kRecognised) << app.output();
  EXPECT_TRUE(test::eventually([&] { return (*user_clipboard)->read_text().value_or(std::nullopt) == "copied before"; }))
      << "the user's clipboard is back";
  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app.output();
  // Idle again, the overlay waits unmapped: no part of it stays over the user's windows.
  EXPECT_TRUE(test::eventually([] { return std::system("xwininfo -name Recording | grep -q IsUnMapped") == 0; }));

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

// The account's speech service chosen while signed out: a cloud service
// without its credential. The gateway lets it record (the account service is
// checked later), and the pipeline turns the recording's protected record
// into an error record that keeps the audio for a retry.
TEST_F(DictationEndToEnd, ACloudServiceWithoutItsCredentialEndsInAnErrorRecordThatKeepsTheAudio) {
  nlohmann::json config = nlohmann::json::parse(test::kHeldRightAltConfig);
  config["asr"] = {{"provider", "orvane_member"}};
  std::ofstream(config_dir() / "config.json", std::ios::binary) << config.dump();
  // Longer than five seconds: the stop keeps such a recording in a protected record.
  const fs::path speech = pulse.speech_file(
      "This dictation has nowhere to go, because the account service is chosen and nobody has signed in yet. "
      "Its audio stays in the history for a later retry.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));

  ASSERT_NO_FATAL_FAILURE(dictate(app, speech));

  ASSERT_TRUE(app.wait_for_output("[CloudASR] Missing credentials for orvane_member", 30s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[Notification] Showing notification: asr-error", 30s)) << app.output();

  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object()) << test::read_file(config_dir() / "transcriptions.json");
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  const auto& record = history["records"][0];
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["error_message"], "语音识别服务未配置或凭证无效，请检查设置。");
  EXPECT_EQ(record["asr_provider"], "orvane_member");
  const fs::path audio = config_dir() / record["audio_file"].get<std::string>();
  EXPECT_GT(fs::file_size(audio), 48000u) << "the recording is kept for a retry: " << audio;

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace dictation_end_to_end_test
}  // namespace orvane
