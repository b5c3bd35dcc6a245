// The voice assistant from the hotkey to the answer in the field: the real
// executable with the input assistant pointed at a language-model service on
// this machine. A long press of the hotkey asks the assistant; its answer is
// pasted into the focused field and the history keeps the run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_language_model_server.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::LmWire;

constexpr const char* kAnswer = "Please translate this into English.";

struct AssistantDictation : test::DictationDesktop {
  void SetUp() override {
    server.answer_text(LmWire::chat_completions, kAnswer);
    // A short press records, a long one asks the assistant.
    prepare(fmt::format(R"({{
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "ShortPressRecord",
      "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
      "ai": {{
        "input_assistant": {{"provider": "deepseek", "model": "local-model", "use_screenshot": false}},
        "providers": {{"deepseek": {{"enabled": true, "endpoint": "{}", "api_key": "sk-local"}}}}
      }}
    }})",
                        server.base_url()));
  }

  test::FakeLanguageModelServer server;
};

TEST_F(AssistantDictation, TheAnswerIsPastedIntoTheFocusedFieldAndTheRunIsKept) {
  const auto speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech);
  EXPECT_EQ(field.text_when(kAnswer, 60s), kAnswer) << app.output();
  ASSERT_TRUE(app.wait_for_output("[AI Chat] Voice assistant record finalized", 30s)) << app.output();
  EXPECT_TRUE(app.wait_for_output("[AI Chat] Input assistant triggered (source: keyboard_presshold_assistant)", 1s));

  std::vector<test::RecordedRequest> posts;
  for (auto& request : server.requests())
    if (request.method == "POST") posts.push_back(std::move(request));
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer sk-local");
  EXPECT_EQ(nlohmann::json::parse(posts[0].body)["model"], "local-model");

  // The finalisation may still sit in the history's journal: a clean exit folds it in.
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object());
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  const auto& record = history["records"][0];
  EXPECT_EQ(record["record_type"], "voice_assistant");
  EXPECT_EQ(record["status"], "success");
  EXPECT_EQ(record["text"], kAnswer);
  EXPECT_EQ(record["ai_model"], "local-model");
  EXPECT_EQ(record["output_summary"]["text_delivery"], "paste_triggered");
}

}  // namespace
}  // namespace orvane
