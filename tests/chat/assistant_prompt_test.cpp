// The assistant test's system prompt: the voice-assistant prompt, then the
// user's dictionary, personal memory and skills, each only when it has text.
#include <gtest/gtest.h>

#include "chat/test_ai_chat_command.h"
#include "config/ai/builtin_prompts.h"

namespace orvane::chat {
namespace {

TEST(AssistantTestPrompt, AddsDictionaryMemoryAndSkillsInThatOrder) {
  const std::string base(config::BUILTIN_ASSISTANT_PROMPT);
  EXPECT_EQ(voice_assistant_system_prompt({" \n", "", {}}), base);

  AssistantPromptInputs inputs{"- Orvane", "回答要简短", [](std::string prompt, config::PromptMode mode) {
                                 EXPECT_EQ(mode, config::PromptMode::assistant);
                                 return prompt + "\n\n# 技能";
                               }};
  const std::string prompt = voice_assistant_system_prompt(inputs);
  ASSERT_TRUE(prompt.starts_with(base + "\n\n# 用户词典")) << prompt;
  const auto dictionary = prompt.find("- Orvane");
  const auto memory = prompt.find("# 个人记忆");
  ASSERT_NE(memory, std::string::npos) << prompt;
  EXPECT_LT(dictionary, memory);
  EXPECT_LT(memory, prompt.find("回答要简短"));
  EXPECT_TRUE(prompt.ends_with("回答要简短\n\n# 技能")) << prompt;
}

}  // namespace
}  // namespace orvane::chat
