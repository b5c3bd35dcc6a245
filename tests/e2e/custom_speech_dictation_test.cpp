// The real executable with a custom speech provider. A program of its own:
// GTK, and with it the test's text field, stays on the first display a
// process opens, and each end-to-end test starts its own display.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_speech_replies.h"
#include "support/http_test_server.h"

namespace orvane {
namespace custom_speech_dictation_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;


struct CustomSpeechDictation : test::DictationDesktop {
  void SetUp() override { prepare(test::kHeldRightAltConfig); }

  void choose_service(const test::HttpTestServer& service) {
    nlohmann::json config = nlohmann::json::parse(test::kHeldRightAltConfig);
    config["asr"] = {{"provider", "custom_asr_provider_local"},
                     {"custom_providers",
                      {{{"id", "custom_asr_provider_local"},
                        {"name", "Local"},
                        {"endpoint", service.url("/v1")},
                        {"api_key", "sk-local"},
                        {"models", {"whisper-local"}}}}}};
    std::ofstream(config_dir() / "config.json", std::ios::binary) << config.dump();
  }
};

// A user-defined OpenAI-compatible speech service on this machine: the
// finished recording goes to it as one WAV data URL, and its transcript is
// pasted and recorded.
TEST_F(CustomSpeechDictation, ACustomSpeechServiceTranscribesTheFinishedRecording) {
  test::HttpTestServer service;
  service.on("POST", "/v1/chat/completions", test::openai_audio_reply("来自自定义服务的文字"));
  choose_service(service);
  const fs::path speech = pulse.speech_file("Hello from Orvane. This dictation goes to my own speech service.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech);

  EXPECT_EQ(field.text_when("来自自定义服务的文字", 30s), "来自自定义服务的文字") << app.output();
  ASSERT_TRUE(service.wait_for_requests(1));
  const auto request = service.requests().at(0);
  EXPECT_EQ(request.header("Authorization"), "Bearer sk-local");
  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body["model"], "whisper-local");
  EXPECT_EQ(body["asr_options"]["language"], "zh");
  const std::string data_url = body["messages"][0]["content"][0]["input_audio"]["data"];
  EXPECT_TRUE(data_url.starts_with("data:audio/wav;base64,UklGR")) << "a RIFF file";
  EXPECT_GT(data_url.size(), 40000u) << "more than a second of 16 kHz audio";

  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app.output();
  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object());
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  EXPECT_EQ(history["records"][0]["status"], "success");
  EXPECT_EQ(history["records"][0]["asr_provider"], "custom_asr_provider_local");

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

// The service refuses the key: the dictation shows the error card with the
// service's failure and keeps the recording in an error record for a retry.
TEST_F(CustomSpeechDictation, ARefusedRequestShowsTheErrorCardAndKeepsTheRecording) {
  test::HttpTestServer service;
  service.on("POST", "/v1/chat/completions",
             test::HttpReply::json(R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})", 401));
  choose_service(service);
  const fs::path speech = pulse.speech_file("This dictation goes to a speech service that refuses my key.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));

  dictate(app, speech);

  const std::string message = "云端转写失败: 自定义语音识别服务商 ASR 请求失败: HTTP 401";
  ASSERT_TRUE(app.wait_for_output("[Notification] Showing notification: asr-error", 30s)) << app.output();
  ASSERT_TRUE(service.wait_for_requests(1));
  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object());
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  const auto& record = history["records"][0];
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["error_message"], message);
  const fs::path audio = config_dir() / record["audio_file"].get<std::string>();
  EXPECT_GT(fs::file_size(audio), 48000u) << "the recording is kept for a retry: " << audio;
  // The card names the record to retry and says what failed: its detail,
  // as the notification's log line shows it, once the line has come in whole.
  const std::string detail = nlohmann::json{{"errorMessage", message}, {"recordId", record["id"]}}.dump();
  std::string quoted;
  for (char c : detail) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  EXPECT_TRUE(app.wait_for_output("[Notification] Showing notification: asr-error, device: Some(\"" + quoted + "\")", 30s))
      << app.output();

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace custom_speech_dictation_test
}  // namespace orvane
