/*
 * Runs the migration that saves a user's own correction prompts and parameters in a knowledge note
 * and then clears them from the configuration. Each test fills the nested correction settings, the
 * older flat fields or both, passes a fake note writer, and compares the note's exact text and the
 * fields left behind. The order matters: the note is written first, and the fields are cleared
 * only if that succeeded.
 */
#include "ai/prompt_migration.h"

#include <gtest/gtest.h>

#include "config/ai/builtin_prompts.h"
#include "support/files.h"

namespace orvane::ai {
namespace {

struct WrittenNote {
  std::string title;
  std::string body;
};

// Records the notes the migration writes; fails when told to.
struct NoteWriterFake {
  std::vector<WrittenNote> notes;
  // When set, the writer returns this as its error and records no note.
  std::optional<std::string> failure;

  // The returned function keeps a pointer to this fake, so the fake must outlive it. It reads the
  // failure at each call, not when it is made.
  KnowledgeNoteWriter writer() {
    return [this](std::string_view title, std::string_view body) -> Result<std::string> {
      if (failure) return fail(*failure);
      notes.push_back({std::string(title), std::string(body)});
      return "note-1";
    };
  }
};

// Fills both nested optionals, so tests can dereference ai and correction directly.
config::AppConfig with_correction() {
  config::AppConfig config;
  config.ai.emplace().correction.emplace();
  return config;
}

TEST(PromptMigration, DefaultPromptsWithBlanksAroundThemAreNotCustom) {
  config::AppConfig config;
  config.legacy_ai_correction.corrector_system_prompt = "\n\n" + std::string(config::BUILTIN_CORRECTION_PROMPT) + "\n";
  // An earlier built-in text counts as a default too, so users who never edited it get no note.
  config.legacy_ai_correction.corrector_system_prompt_text = test::read_fixture("ai/earlier_plain_text_prompt.txt");
  NoteWriterFake notes;
  EXPECT_FALSE(migrate_custom_prompts_to_note(config, notes.writer()));
  EXPECT_TRUE(notes.notes.empty());
}

// The nested prompt wins over the flat one: "flat" appears nowhere in the note. The token limit
// and the user prompt are cleared without being listed.
TEST(PromptMigration, CustomPromptsAndChangedParametersGoIntoOneNoteThenTheFieldsAreCleared) {
  config::AppConfig config = with_correction();
  // Refers into the configuration, so the checks after the migration see the cleared values.
  auto& correction = *config.ai->correction;
  // Selects the function-call heading in the note; the migration resets it to false.
  correction.use_function_call = true;
  correction.system_prompt = " 我的提示词 ";
  correction.temperature = 1.0;
  correction.max_output_tokens = 4096;
  correction.timeout_secs = 30;
  correction.user_prompt = "user";
  config.legacy_ai_correction.corrector_system_prompt = "flat";
  config.legacy_ai_correction.corrector_use_function_call = true;
  NoteWriterFake notes;
  ASSERT_TRUE(migrate_custom_prompts_to_note(config, notes.writer()));
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(notes.notes[0].title, "表达优化自定义提示词备份");
  // The prompt keeps its surrounding blanks, and 1.0 is written as 1.
  EXPECT_EQ(notes.notes[0].body,
            "此笔记由Orvane自动生成，保存了您之前自定义的表达优化提示词配置。\n\n"
            "## Function Call 模式提示词\n\n 我的提示词 \n\n"
            "## 参数配置\n\n- Temperature: 1\n- Timeout: 30秒");
  EXPECT_EQ(correction.use_function_call, false);
  EXPECT_EQ(correction.use_custom_prompt, false);
  EXPECT_FALSE(correction.system_prompt || correction.user_prompt || correction.temperature ||
               correction.max_output_tokens || correction.timeout_secs);
  EXPECT_FALSE(config.legacy_ai_correction.corrector_system_prompt.has_value());
  EXPECT_EQ(config.legacy_ai_correction.corrector_use_function_call, false);
  // Cleared fields find nothing the next time.
  EXPECT_FALSE(migrate_custom_prompts_to_note(config, notes.writer()));
}

// A blank nested prompt still counts as set, so the custom flat prompt does not take its place.
// The note is written all the same, with only its opening sentence.
TEST(PromptMigration, ABlankSettingsPromptHidesTheFlatOneAndSmallTemperatureChangesAreNotListed) {
  config::AppConfig config = with_correction();
  auto& correction = *config.ai->correction;
  correction.system_prompt = "  ";
  correction.use_custom_prompt = true;
  // Neither 0.1005 nor the 10 seconds below is listed, unlike the 1.0 and 30 in the test above.
  correction.temperature = 0.1005;
  correction.timeout_secs = 10;
  config.legacy_ai_correction.corrector_system_prompt = "custom flat";
  NoteWriterFake notes;
  ASSERT_TRUE(migrate_custom_prompts_to_note(config, notes.writer()));
  EXPECT_EQ(notes.notes[0].body, "此笔记由Orvane自动生成，保存了您之前自定义的表达优化提示词配置。");
}

TEST(PromptMigration, WithoutCorrectionSettingsOnlyTheFlatFieldsCountAndAreCleared) {
  config::AppConfig config;
  config.legacy_ai_correction.corrector_system_prompt_text = "纯文本";
  NoteWriterFake notes;
  ASSERT_TRUE(migrate_custom_prompts_to_note(config, notes.writer()));
  EXPECT_EQ(notes.notes[0].body,
            "此笔记由Orvane自动生成，保存了您之前自定义的表达优化提示词配置。\n\n## 纯文本模式提示词\n\n纯文本");
  EXPECT_FALSE(config.legacy_ai_correction.corrector_system_prompt_text.has_value());
  // Clearing the flat fields must not create an ai section that was not there.
  EXPECT_FALSE(config.ai.has_value());
}

// False here means the write failed, but it is also the result when there is nothing to migrate,
// so the return value alone does not tell the two apart.
TEST(PromptMigration, AFailedNoteLeavesTheConfigurationForTheNextStart) {
  config::AppConfig config = with_correction();
  config.ai->correction->system_prompt = "mine";
  config.ai->correction->temperature = 0.102;
  // A full copy, so the comparison catches a change to any compared field and not just to the two
  // set above.
  const config::AppConfig before = config;
  NoteWriterFake notes;
  notes.failure = "disk full";
  EXPECT_FALSE(migrate_custom_prompts_to_note(config, notes.writer()));
  EXPECT_EQ(config, before);
}

}  // namespace
}  // namespace orvane::ai
