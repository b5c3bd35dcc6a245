// A dictation corrected by a language model: the real executable with the
// custom API correction provider pointed at a language-model service on
// this machine. The corrected text is pasted, the history record keeps the
// recognised text beside it, and the user's dictionary goes in the request
// with its ordinary words and without the secrets it holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_language_model_server.h"
#include "support/stored_secrets.h"

namespace orvane {
namespace corrected_dictation_test {

using namespace std::chrono_literals;
using test::LmWire;

// What the stand-in model recognises, and what the language model makes of it.
constexpr const char* kRecognised = "你好";
constexpr const char* kCorrected = "你好，Orvane";

struct CorrectedDictation : test::DictationDesktop {
  void SetUp() override {
    server.answer_text(LmWire::chat_completions, kCorrected);
    prepare(fmt::format(R"({{
      "config_version": 3,
      "silent_start": true,
      "language": "zh",
      "unified_hotkey_mode": "LongPressRecord",
      "unified_hotkey": {{"keys": ["RAlt"], "block_keys": true}},
      "ai": {{
        "correction": {{"enabled": true, "provider": "custom_api"}},
        "providers": {{"custom_api": {{"endpoint": "{}", "api_key": "sk-local", "model": "local-model"}}}}
      }}
    }})",
                        server.url(LmWire::chat_completions)));
    std::filesystem::create_directories(config_dir() / "memory");
    std::ofstream(config_dir() / "memory" / "dictionary.md") << test::kDictionaryWithSecrets;
    std::ofstream(config_dir() / "memory" / "style.md") << "句末不用感叹号\n";
  }

  test::FakeLanguageModelServer server;
};

TEST_F(CorrectedDictation, TheCorrectedTextIsPastedAndTheRecordKeepsBoth) {
  const auto speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  dictate(app, speech);
  EXPECT_EQ(field.text_when(kCorrected, 30s), kCorrected) << app.output();
  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 30s)) << app.output();

  // The recording start warmed up the connection to the endpoint the
  // correction then used.
  std::vector<test::RecordedRequest> posts;
  bool warmed_up = false;
  for (auto& request : server.requests()) {
    if (request.method == "HEAD") warmed_up = request.target == "/v1/chat/completions";
    if (request.method == "POST") posts.push_back(std::move(request));
  }
  EXPECT_TRUE(warmed_up);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer sk-local");
  const auto body = nlohmann::json::parse(posts[0].body);
  EXPECT_EQ(body["model"], "local-model");
  EXPECT_EQ(body["messages"][1]["content"], std::string("ASR 原文：\n") + kRecognised);
  // The user's dictionary and style notes travel in the system prompt.
  const std::string system_prompt = body["messages"][0]["content"];
  EXPECT_NE(system_prompt.find("# 用户词典"), std::string::npos) << system_prompt;
  EXPECT_NE(system_prompt.find("\n- Orvane"), std::string::npos) << system_prompt;
  EXPECT_NE(system_prompt.find("句末不用感叹号"), std::string::npos) << system_prompt;
  EXPECT_TRUE(test::holds_every_ordinary_word(system_prompt));
  EXPECT_TRUE(test::holds_no_stored_secret(posts[0].body));
  // The skills list cached at start-up reaches the system prompt: the tidying
  // skill of the default organise level (light).
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_NE(body["messages"][0]["content"].get<std::string>().find(
                "\n\n# 技能\n\n仅执行以下已启用的处理，不做任何额外操作：\n\n【轻度整理｜短版强分段 + 语气保真极小补丁】"),
            std::string::npos)
      << body["messages"][0]["content"];

  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object());
  ASSERT_EQ(history["records"].size(), 1u) << history.dump(2);
  const auto& record = history["records"][0];
  EXPECT_EQ(record["text"], kCorrected);
  EXPECT_EQ(record["original_text"], kRecognised);
  EXPECT_EQ(record["ai_corrected_text"], kCorrected);
  EXPECT_EQ(record["ai_model"], "local-model");
  EXPECT_EQ(record["status"], "success");

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace corrected_dictation_test
}  // namespace orvane
