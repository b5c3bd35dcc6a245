#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/dictionary/dictionary_entry_json.h"
#include "config/dictionary/prompt_sections.h"
#include "config/dictionary/user_dictionary.h"
#include "core/config_dir.h"
#include "support/temp_dir.h"

namespace orvane::config {
namespace {

const std::string kRules(kCorrectionDictionaryRules);
const std::string kAssistantRule(kAssistantDictionaryRule);

TEST(UserDictionary, MissingBlankAndMalformedFiles) {
  test::TempDir temp;
  core::ScopedConfigBaseOverride base(temp.path());
  EXPECT_EQ(load_user_dictionary().value(), std::vector<DictionaryEntry>{});

  std::filesystem::create_directories(temp / "Orvane");
  const auto write = [&](const std::string& text) { std::ofstream(temp / "Orvane" / "dictionary.json") << text; };
  write(" \n\t\n");
  EXPECT_EQ(load_user_dictionary().value(), std::vector<DictionaryEntry>{});
  write("{}");
  EXPECT_TRUE(load_user_dictionary().error().starts_with("Failed to parse dictionary file: "));
  write(R"([{"id":"a","term":"T","note":"n"}])");
  EXPECT_EQ(load_user_dictionary().value(), (std::vector<DictionaryEntry>{{"a", "T", std::nullopt, "n"}}));
}

TEST(UserDictionary, EntryWritesOptionalKeysOnlyWhenSet) {
  EXPECT_EQ(json::write_compact(DictionaryEntry{"1", "t", std::nullopt, std::nullopt}), R"({"id":"1","term":"t"})");
  EXPECT_EQ(json::write_compact(DictionaryEntry{"1", "t", "", std::nullopt}),
            R"({"id":"1","term":"t","replacement":""})");
}

TEST(PromptSections, CorrectionModeComposesDictionarySkillsAndPreference) {
  const SkillsSection skills = [](std::string prompt, PromptMode mode) {
    EXPECT_EQ(mode, PromptMode::correction);
    return prompt + "|skills";
  };
  EXPECT_EQ(append_dictionary_and_preference_prompt("P\n\n", std::nullopt, skills, "A → B\r\nC", "memory ignored",
                                                    PromptMode::correction),
            "P\n\n# 用户词典\n\n" + kRules + "\n\nA → B\nC|skills");
  EXPECT_EQ(append_dictionary_and_preference_prompt("P", std::string(" \n "), {}, "", "", PromptMode::correction), "P");
  EXPECT_EQ(append_dictionary_and_preference_prompt("P ", std::string(" casual "), {}, " ", "", PromptMode::correction),
            "P\n\n# 个性化偏好\n\n" + std::string(kPreferenceRule) + "\n\ncasual");
}

TEST(PromptSections, AssistantModeUsesMemoryAndNotThePreference) {
  EXPECT_EQ(append_dictionary_and_preference_prompt("", std::string("pref"), {}, " X ", "", PromptMode::assistant),
            "\n\n# 用户词典\n" + kAssistantRule + "\nX");
  EXPECT_EQ(append_dictionary_and_preference_prompt("S\n", std::nullopt, {}, "", "likes tea", PromptMode::assistant),
            "S\n\n# 个人记忆\nlikes tea");
}

TEST(PromptSections, GenericSectionRules) {
  EXPECT_EQ(append_prompt_section(" keep as is ", "# H", std::nullopt, "  "), " keep as is ");
  EXPECT_EQ(append_prompt_section("", "# H", std::nullopt, " b "), "# H\n\nb");
  EXPECT_EQ(append_prompt_section("p \n", "# H", "r", "b"), "p\n\n# H\n\nr\n\nb");
}

}  // namespace
}  // namespace orvane::config
