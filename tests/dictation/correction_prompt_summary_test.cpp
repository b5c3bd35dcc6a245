// The correction's debug line about its prompt: tagged by the caller, it
// names the skills the organise level put into the prompt, and the user's
// dictionary, which the prompt carries, stays out of the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/app_config_reader.h"
#include "core/events.h"
#include "dictation/correction/language_model_corrector.h"
#include "log/log.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"

namespace orvane::dictation {
namespace {

using orvane::test::LmWire;

TEST(CorrectionPromptSummary, NamesTheLevelsSkillsUnderTheCallersTagAndLeavesTheDictionaryOut) {
  core::runtime::Runtime runtime{net::testing::two_workers()};
  orvane::test::FakeLanguageModelServer server;
  server.answer_tool_call(LmWire::chat_completions, "今天天气很好。");
  core::EventBus events;
  CorrectionPromptSources sources;
  sources.dictionary_text = [] { return std::string("张三-DICT-WORD"); };
  sources.skills = [] {
    // The level's tidy skill counts though switched off; another enabled one does not reach a correction.
    std::vector<skills::SkillEntry> list(2);
    list[0].name = "深度整理";
    list[0].content = "深度整理的指令";
    list[0].source = skills::SkillSource::builtin;
    list[1].name = "口语化";
    list[1].content = "保留口语";
    list[1].enabled = true;
    return list;
  };
  LanguageModelCorrector corrector{events, sources};
  auto config = config::read_app_config_value(nlohmann::json::parse(
      R"({"voice_input_organize_level":"strong","ai":{"correction":{"enabled":true,"provider":"deepseek"},)"
      R"("providers":{"deepseek":{"endpoint":")" + server.base_url() +
      R"(","api_key":"sk-1","model":"deepseek-v4-flash"}}}})"));
  ASSERT_TRUE(config) << config.error();

  log::Capture capture;
  const CorrectionAnswer answer = net::testing::run_task(
      runtime, [&] { return corrector.correct("今天天汽很好", *config, std::nullopt, "RetryTranscription"); });
  ASSERT_TRUE(answer.succeeded);
  ASSERT_EQ(server.requests().size(), 1u);
  ASSERT_NE(server.requests()[0].body.find("深度整理的指令"), std::string::npos) << "the level's skill is in the prompt";

  std::vector<std::string> summaries;
  for (const std::string& message : capture.messages()) {
    EXPECT_EQ(message.find("DICT-WORD"), std::string::npos) << message;
    if (message.find("VoiceInput system prompt sent") != std::string::npos) summaries.push_back(message);
  }
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_TRUE(summaries[0].starts_with("[RetryTranscription] VoiceInput system prompt sent to provider=deepseek"))
      << summaries[0];
  EXPECT_NE(summaries[0].find("organize_level=strong, dictionary_chars=12, preference_chars=0, memory_chars=0, "
                              "skill_count=1, skill_names=深度整理\n# base system prompt\n"),
            std::string::npos)
      << summaries[0];
}

}  // namespace
}  // namespace orvane::dictation
