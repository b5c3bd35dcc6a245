// A dictation recognised while the user speaks: the real executable with
// Volcengine selected and its endpoint pointed at the fake service on this
// machine. The audio streams during the hold, the fake's final text is
// pasted into the focused field, and the user's clipboard comes back. A
// service that refuses the recognition ends each dictation as an error, and
// the process carries on.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "platform_linux/x11_clipboard.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_volcengine_server.h"

namespace orvane {
namespace streamed_dictation_test {

using namespace std::chrono_literals;

constexpr const char* kServiceText = "你好，火山";

// Volcengine at `endpoint`, the right Alt key held to dictate.
std::string volcengine_config(const std::string& endpoint) {
  return fmt::format(R"({{
    "config_version": 3,
    "silent_start": true,
    "language": "zh",
    "unified_hotkey_mode": "LongPressRecord",
    "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
    "asr": {{"provider": "volcengine",
             "volcengine": {{"auth_mode": "api_key", "api_key": "test-key", "endpoint": "{}"}}}}
  }})",
                     endpoint);
}

struct StreamedDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(volcengine_config(service.endpoint()));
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

// The service refuses the configuration of every session: each dictation
// ends on the failure road, which stops the capture on the blocking pool (the
// test kit makes a blocking call from a task abort the process).
struct RefusedStreamedDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(volcengine_config(service.endpoint()));
  }

  test::FakeVolcengineServer service{{.config_error = std::pair<std::int32_t, std::string>{45000001, "refused"}}};
};

TEST_F(RefusedStreamedDictation, EachFailedDictationIsCleanedUpAndTheProcessStaysUp) {
  const auto speech = pulse.speech_file("This dictation is refused by the service.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  for (std::size_t dictation = 1; dictation <= 2; ++dictation) {
    SCOPED_TRACE(dictation);
    ASSERT_NO_FATAL_FAILURE(dictate(app, speech, "streaming"));
    EXPECT_TRUE(app.wait_for_output("[Streaming ASR Error] Streaming resources cleaned up", dictation, 60s))
        << app.output();
  }
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace streamed_dictation_test
}  // namespace orvane
