// A dictation with the services a user chooses on the model page: the real
// executable with the speech and correction settings exactly as the pages
// write them (tests/fixtures/e2e/page-configured-services.json, which the
// browser test of the model page compares with what it saved), Volcengine
// and the custom language model pointed at their fakes on this machine.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_language_model_server.h"
#include "support/fake_volcengine_server.h"
#include "support/files.h"

namespace orvane {
namespace page_configured_dictation_test {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kRecognised = "你好火山";
constexpr const char* kCorrected = "你好，火山。";

// The fixture's texts with the placeholders for this run's addresses filled in.
json filled(json value, const std::string& volcengine, const std::string& llm) {
  if (value.is_string()) {
    std::string text = value;
    if (text == "{volcengine}") return volcengine;
    if (text == "{llm}") return llm;
    if (text == "{custom_provider}") return "custom_provider_1766030000000";
    return value;
  }
  if (value.is_structured()) {
    for (auto& item : value) item = filled(item, volcengine, llm);
  }
  return value;
}

struct PageConfiguredDictation : test::DictationDesktop {
  void SetUp() override {
    language_model.answer_tool_call(test::LmWire::chat_completions, kCorrected);
    const json services = filled(json::parse(test::read_file(test::fixture_path("e2e/page-configured-services.json"))),
                                 speech.endpoint(), language_model.base_url());
    json config = {
        {"config_version", 3},
        {"silent_start", true},
        {"language", "zh"},
        {"unified_hotkey_mode", "LongPressRecord"},
        {"unified_hotkey", {{"keys", {"RAlt"}}, {"block_keys", true}}},
        {"asr", services["asr"]},
        {"ai", {{"correction", {{"provider", services["correction_provider"]}}},
                {"providers", {{"custom_providers", services["custom_providers"]}}}}},
    };
    prepare(config.dump());
  }

  test::FakeVolcengineServer speech{{.final_text = kRecognised}};
  test::FakeLanguageModelServer language_model;
};

TEST_F(PageConfiguredDictation, TheChosenServiceRecognisesAndTheChosenModelCorrects) {
  const auto voice = pulse.speech_file("Hello from Orvane. The model page chose these services.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, voice, "streaming");

  EXPECT_EQ(field.text_when(kCorrected, 30s), kCorrected) << app.output();
  ASSERT_FALSE(speech.frames().empty()) << "the speech went to the chosen service";
  std::vector<test::RecordedRequest> posts;
  for (auto& request : language_model.requests()) {
    if (request.method == "POST") posts.push_back(std::move(request));
  }
  ASSERT_EQ(posts.size(), 1u) << app.output();
  EXPECT_EQ(posts[0].target, "/v1/chat/completions");
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer llm-test-key");
  EXPECT_EQ(json::parse(posts[0].body)["model"], "fake-model");

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace page_configured_dictation_test
}  // namespace orvane
