// A dictation streamed to Soniox while the user speaks: the real executable
// with Soniox selected and its endpoint pointed at the fake service on this
// machine. The configuration message and raw PCM go out during the hold,
// finalize and the end of audio after it, and the fake's final text is
// pasted into the focused field.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_soniox_server.h"

namespace orvane {
namespace soniox_dictation_test {

using namespace std::chrono_literals;

constexpr const char* kSonioxText = "你好，Soniox";

struct SonioxDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(fmt::format(R"({{
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "LongPressRecord",
      "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
      "asr": {{"provider": "soniox", "soniox": {{"api_key": "sk-test", "endpoint": "{}"}}}}
    }})",
                        service.endpoint()));
  }

  test::FakeSonioxServer service{{.final_text = kSonioxText}};
};

TEST_F(SonioxDictation, HeldHotkeyStreamsRawPcmToSonioxAndItsFinalTextIsPasted) {
  const auto speech = pulse.speech_file("Hello from Orvane. This dictation goes to Soniox.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech, "streaming");

  EXPECT_EQ(field.text_when(kSonioxText, 30s), kSonioxText) << app.output();
  const auto config = nlohmann::json::parse(service.configs().at(0));
  EXPECT_EQ(config["api_key"], "sk-test");
  EXPECT_EQ(config["language_hints"], nlohmann::json::array({"zh"}));
  std::size_t audio_bytes = 0;
  for (std::size_t frame : service.audio_frames()) audio_bytes += frame;
  EXPECT_GE(audio_bytes, 32000u) << "at least a second of 16 kHz audio was streamed";
  const auto texts = service.texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], R"({"type":"finalize"})");
  EXPECT_EQ(texts.back(), "");

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace soniox_dictation_test
}  // namespace orvane
