// The skills section of the voice prompts: the tidying skill of each organise
// level in the correction prompt (between the dictionary and the preference),
// the assistant's available-skills block, and the rendered form.
#include <gtest/gtest.h>

#include "config/dictionary/prompt_sections.h"
#include "support/files.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/prompt/voice_input_skills.h"

namespace orvane::skills {
namespace {

using config::VoiceInputOrganizeLevel;

// The base text, preference and dictionary stay fixed, so the three goldens differ through the
// level alone.
std::string correction_prompt(VoiceInputOrganizeLevel level) {
  return config::append_dictionary_and_preference_prompt("BASE\n\n", std::string("少用感叹号"),
                                                         voice_skills_section(builtin_skills(), level),
                                                         "张三\nk8s → Kubernetes", "", config::PromptMode::correction);
}

// The whole prompt per level, built-in instructions (with their CR LF) included.
TEST(VoiceInputPrompt, CorrectionPromptGoldens) {
  for (const auto& [level, file] : {std::pair{VoiceInputOrganizeLevel::raw, "raw"},
                                    std::pair{VoiceInputOrganizeLevel::light, "light"},
                                    std::pair{VoiceInputOrganizeLevel::strong, "strong"}}) {
    const std::string golden = test::read_fixture(std::string("skills/correction_prompt_") + file + ".txt");
    ASSERT_FALSE(golden.empty()) << file;
    EXPECT_EQ(correction_prompt(level), golden) << file;
  }
  const std::string light = correction_prompt(VoiceInputOrganizeLevel::light);
  // The built-in body starts with two CR LF pairs, yet here its title follows the heading text
  // after plain line feeds: the ends of a body are trimmed, while the CR LF breaks inside it stay.
  const std::size_t skills = light.find("\n\n# 技能\n\n仅执行以下已启用的处理，不做任何额外操作：\n\n【轻度整理｜短版强分段 + 语气保真极小补丁】\r\n");
  // This has to come first: npos is the largest size value, so the comparison after it would hold
  // for a missing section too.
  ASSERT_NE(skills, std::string::npos);
  EXPECT_LT(light.find("# 用户词典"), skills);
  EXPECT_GT(light.find("\n\n# 个性化偏好\n\n"), skills);
  EXPECT_EQ(correction_prompt(VoiceInputOrganizeLevel::raw).find("# 技能"), std::string::npos);
}

TEST(VoiceInputPrompt, SelectionTakesOnlyTheLevelsBuiltinName) {
  std::vector<SkillEntry> list = builtin_skills();
  // Switching the built-in off has no effect on the selection: the level decides, not the switch.
  // The user's entry of the same name is left out, and with `true` as the last argument no level
  // selects anything.
  list[0].enabled = false;
  list.push_back({"轻度整理", "", "user copy", SkillScope::voice_assistant, true, SkillSource::user});
  const auto light = select_voice_input_skills(list, VoiceInputOrganizeLevel::light, false);
  ASSERT_EQ(light.size(), 1u);
  EXPECT_EQ(light[0].name, "轻度整理");
  EXPECT_EQ(light[0].source, SkillSource::builtin);
  EXPECT_TRUE(light[0].enabled) << "selected copies are switched on";
  EXPECT_TRUE(select_voice_input_skills(list, VoiceInputOrganizeLevel::raw, false).empty());
  for (const auto level : {VoiceInputOrganizeLevel::raw, VoiceInputOrganizeLevel::light, VoiceInputOrganizeLevel::strong}) {
    EXPECT_TRUE(select_voice_input_skills(list, level, true).empty());
  }
  // The capital S keeps this from matching strong; the result is light, not an error.
  EXPECT_EQ(config::parse_organize_level(std::string("Strong")), VoiceInputOrganizeLevel::light);
}

TEST(VoiceInputPrompt, CopiesAreTakenByExactNameFromTheVoiceInputScope) {
  const std::vector<SkillEntry> list = {
      {"轻度整理", "", "assistant", SkillScope::voice_assistant, true, SkillSource::user},
      {"轻度整理", "", "off", SkillScope::voice_input, false, SkillSource::builtin},
      {"轻度整理 ", "", "space", SkillScope::voice_input, true, SkillSource::user},
      {"轻度整理x", "", "more", SkillScope::voice_input, true, SkillSource::user},
      {"轻度整理", "", "user", SkillScope::voice_input, true, SkillSource::user},
  };
  // Two of the five entries match: the first is in the other scope, and a trailing space or a
  // further letter makes a different name. Neither source nor switch matters, and the copies keep
  // the order of the list.
  const auto copies = copy_skill_entries(list, {"轻度整理"});
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].content, "off");
  EXPECT_TRUE(copies[0].enabled);
  EXPECT_FALSE(list[1].enabled) << "the input is left as it was";
  EXPECT_EQ(copies[1].source, SkillSource::user);
  EXPECT_TRUE(copy_skill_entries(list, {}).empty());
}

TEST(VoiceInputPrompt, SectionRulesForBothScopes) {
  // A body of nothing but whitespace adds no section, and the base text then keeps even its
  // trailing line feeds.
  const SkillEntry blank{"blank", "", " \n\t", SkillScope::voice_input, true, SkillSource::user};
  EXPECT_EQ(build_voice_input_skills_prompt("P\n\n", {blank}, SkillScope::voice_input), "P\n\n") << "unchanged, byte for byte";
  const SkillEntry b{"b", "B", " b body ", SkillScope::voice_input, true, SkillSource::user};
  const SkillEntry a{"a", "A", "a body", SkillScope::voice_input, true, SkillSource::user};
  // A base of whitespace alone is dropped instead of being set before the heading. Bodies are
  // trimmed and ordered by name, so a comes before b although b was given first.
  EXPECT_EQ(build_voice_input_skills_prompt(" \n", {b, a}, SkillScope::voice_input),
            "# 技能\n\n仅执行以下已启用的处理，不做任何额外操作：\n\na body\n\nb body");

  const std::vector<SkillEntry> assistant = {
      {"b", "x < y & z", "\r\n do b \r\n", SkillScope::voice_assistant, true, SkillSource::user},
      {"a", " A ", "do a", SkillScope::voice_assistant, true, SkillSource::user},
      {"c", "off", "do c", SkillScope::voice_assistant, false, SkillSource::user},
      a,
  };
  // In this block the description goes in as it is, untrimmed and with `<` and `&` unescaped,
  // while the content is trimmed. The switched-off c and the voice-input a are missing, and the
  // others are sorted by name.
  EXPECT_EQ(build_voice_input_skills_prompt("", assistant, SkillScope::voice_assistant),
            "\n\n# 技能\n根据内容场景自动匹配最合适的技能：\n<available_skills>\n"
            "  <skill>\n    <name>a</name>\n    <description> A </description>\n    <content>\ndo a\n    </content>\n  </skill>\n"
            "  <skill>\n    <name>b</name>\n    <description>x < y & z</description>\n    <content>\ndo b\n    </content>\n"
            "  </skill>\n</available_skills>");
}

TEST(VoiceInputPrompt, RenderedSkillsForRequestsThatCarryThemAsAField) {
  EXPECT_EQ(render_voice_input_skills({{"轻度整理", " ", " 内容 ", SkillScope::voice_input, true, SkillSource::builtin}}),
            "【轻度整理】\n\n内容");
  // Unlike the block above, this form trims the description and leaves its line out when it is
  // blank. Entries are sorted by name with an empty line between them, and the assistant's c is
  // skipped.
  EXPECT_EQ(render_voice_input_skills({{"b", "", "B", SkillScope::voice_input, true, SkillSource::user},
                                       {"a", " 说明 ", "A", SkillScope::voice_input, true, SkillSource::user},
                                       {"c", "", "C", SkillScope::voice_assistant, true, SkillSource::user}}),
            "【a】\n说明\n\nA\n\n【b】\n\nB");
  EXPECT_EQ(render_voice_input_skills({}), "");
}

}  // namespace
}  // namespace orvane::skills
