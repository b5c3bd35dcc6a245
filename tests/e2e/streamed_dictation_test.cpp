// A dictation recognised while the user speaks: the real executable with
// Volcengine selected and its endpoint pointed at the fake service on this
// machine. The audio streams during the hold, the fake's final text is
// pasted into the focused field, and the user's clipboard comes back.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "platform/linux/x11_clipboard.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_volcengine_server.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServiceText = "你好，火山";

struct StreamedDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(fmt::format(R"({{
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "LongPressRecord",
      "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
      "asr": {{"provider": "volcengine",
               "volcengine": {{"auth_mode": "api_key", "api_key": "test-key", "endpoint": "{}"}}}}
    }})",
                        service.endpoint()));
  }

  test::FakeVolcengineServer service{{.final_text = kServiceText}};
};

TEST_F(StreamedDictation, HeldHotkeyStreamsTheSpeechAndTheServicesTextIsPasted) {
  const auto speech = pulse.speech_file("Hello from Orvane. This dictation is streamed to the cloud.");
  auto user_clipboard = platform::linux_desktop::X11Clipboard::open();
  ASSERT_TRUE(user_clipboard) << user_clipboard.error();
  ASSERT_TRUE((*user_clipboard)->set_text("copied before"));

  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech, "streaming");

  EXPECT_EQ(field.text_when(kServiceText, 30s), kServiceText) << app.output();
  EXPECT_TRUE(test::eventually([&] { return (*user_clipboard)->read_text().value_or(std::nullopt) == "copied before"; }))
      << "the user's clipboard is back";

  const auto frames = service.frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames.front().message_type, 1);
  EXPECT_EQ(frames.front().sequence, 1);
  EXPECT_EQ(frames[1].sequence, 2);
  EXPECT_LT(frames.back().sequence, 0) << "the last packet carries its sequence number negated";
  EXPECT_EQ(service.targets().at(0), "/api/v3/sauc/bigmodel_nostream");
  std::size_t audio_bytes = 0;
  for (const auto& frame : frames) {
    if (frame.message_type == 2) audio_bytes += frame.payload.size();
  }
  EXPECT_GE(audio_bytes, 32000u) << "at least a second of 16 kHz audio was streamed";

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace
}  // namespace orvane
