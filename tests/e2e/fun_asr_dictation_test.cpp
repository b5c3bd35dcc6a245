// A dictation streamed to Aliyun's Fun-ASR realtime service while the user
// speaks: the real executable with the Aliyun provider, model
// "fun-asr-realtime" and its endpoint pointed at the fake service on this
// machine. The raw PCM streams during the hold, the ended sentences are
// pasted into the focused field, and the task was started and finished.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_aliyun_server.h"

namespace orvane {
namespace fun_asr_dictation_test {

using namespace std::chrono_literals;

constexpr const char* kServiceText = "你好，阿里云";

struct FunAsrDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(fmt::format(R"({{
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "LongPressRecord",
      "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
      "asr": {{"provider": "aliyun_qwen",
               "aliyun": {{"api_key": "test-key", "model": "fun-asr-realtime", "endpoint": "{}"}}}}
    }})",
                        service.fun_asr_url()));
  }

  test::FakeAliyunServer service{{.transcripts = {"你好，", "阿里云"}}};
};

TEST_F(FunAsrDictation, HeldHotkeyStreamsThePcmAndTheEndedSentencesArePasted) {
  const auto speech = pulse.speech_file("Hello from Orvane. This dictation is streamed to Fun-ASR.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech, "streaming");

  EXPECT_EQ(field.text_when(kServiceText, 30s), kServiceText) << app.output();
  const auto sessions = service.sessions();
  ASSERT_EQ(sessions.size(), 1u) << app.output();
  EXPECT_EQ(sessions[0].target, "/api-ws/v1/inference/");
  ASSERT_GE(sessions[0].texts.size(), 2u);
  const auto run_task = nlohmann::json::parse(sessions[0].texts.front());
  EXPECT_EQ(run_task["header"]["action"], "run-task");
  EXPECT_EQ(run_task["payload"]["model"], "fun-asr-realtime");
  EXPECT_EQ(nlohmann::json::parse(sessions[0].texts.back())["header"]["action"], "finish-task");
  EXPECT_GE(sessions[0].audio.size(), 32000u) << "at least a second of 16 kHz audio was streamed";
  EXPECT_TRUE(app.wait_for_output("[AliyunFunASR] Task started", 5s)) << app.output();
  EXPECT_EQ(app.output().find("creating hotword vocabulary"), std::string::npos)
      << "a fresh profile has no dictionary terms, so no vocabulary request leaves this machine";

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace fun_asr_dictation_test
}  // namespace orvane
