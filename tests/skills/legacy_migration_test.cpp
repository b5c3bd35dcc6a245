// The start-up routine on a temporary configuration folder: a legacy
// skills.json converted into folders, state and .bak; invalid folder names
// repaired; voice-input user skills archived into "[技能归档]" notes.
#include <gtest/gtest.h>

#include "log/log.h"
#include "memory/storage/core_memory.h"
#include "skills/migration/legacy_skills.h"
#include "skills/migration/startup_maintenance.h"
#include "skills/storage/skills_state.h"
#include "skills_fixture.h"

namespace orvane::skills {
namespace {

namespace fs = std::filesystem;
using SkillsMigration = SkillsFolder;

bool logged(const std::vector<std::string>& messages, const std::string& line) {
  return std::find(messages.begin(), messages.end(), line) != messages.end();
}

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

TEST(LegacySkillReader, EntriesInEitherFormAndTheirFailures) {
  auto read = read_legacy_skills(
      R"([{"created_at":-3,"scope":"","enabled":true,"content":"c","name":"n","id":"i","description":"x"},["i","n","c",true,"",-3]])");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  for (const LegacySkillEntry& entry : *read) {
    EXPECT_EQ(std::tie(entry.id, entry.name, entry.content, entry.enabled, entry.scope, entry.created_at),
              std::make_tuple("i", "n", "c", true, "", -3));
  }
  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"([{"id":"i","content":"c","enabled":true,"created_at":0}])", "missing field `name`"},
      {R"([{"id":"i","Name":"n","content":"c","enabled":true,"scope":"s","created_at":0}])", "missing field `name`"},
      {R"([{"id":"i","name":"n","content":"c","scope":"s","created_at":0}])", "missing field `enabled`"},
      {R"([{"id":"i","name":"n","content":"c","enabled":1,"scope":"s","created_at":0}])", "expected a boolean"},
      {R"([{"id":"i","name":"n","content":"c","enabled":"true","scope":"s","created_at":0}])", "expected a boolean"},
      {R"([{"id":"i","name":"n","content":"c","enabled":true,"scope":"s","created_at":9223372036854775808}])",
       "expected i64"},
      {R"([{"id":"i","name":"n","content":"c","enabled":true,"scope":"s","created_at":1.5}])", "floating point"},
      {R"([["i","n","c",true,"s"]])", "invalid length 5, expected struct LegacySkillEntry with 6 elements"},
      {R"({"id":"i"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& [text, message] : failures) {
    auto failed = read_legacy_skills(text);
    ASSERT_FALSE(failed) << text;
    EXPECT_NE(failed.error().find(message), std::string::npos) << failed.error();
  }
}

TEST_F(SkillsMigration, LegacyFileBecomesFoldersStateBackupAndArchiveNotes) {
  const std::string legacy = test::read_fixture("skills/legacy/skills.json");
  put(config() / "skills.json", legacy);
  put_skill(SkillScope::voice_assistant, "skill-2", "kept", "an older skill of the same name");
  put(state_file(), R"({"voice_assistant/skill-2":{"enabled":false,"created_at":77}})");
  log::Capture capture;
  run_skills_startup_migration();

  EXPECT_FALSE(fs::exists(config() / "skills.json"));
  EXPECT_EQ(text(config() / "skills.json.bak"), legacy);
  const fs::path assistant = scope_dir(SkillScope::voice_assistant);
  EXPECT_EQ(folder_names(assistant), (std::vector<std::string>{"skill-2", "周报", "周报-2"}));
  EXPECT_EQ(text(assistant / "周报" / "SKILL.md"), "---\nname: 周报\ndescription: 周报\n---\n\n把本周工作整理成周报");
  EXPECT_EQ(text(assistant / "周报-2" / "SKILL.md"), "---\nname: 周报-2\ndescription: 周报\n---\n\n第二份周报");
  EXPECT_EQ(text(assistant / "skill-2" / "SKILL.md"), "---\nname: skill-2\ndescription: kept\n---\n\nan older skill of the same name")
      << "an existing SKILL.md is left alone";
  EXPECT_EQ(folder_names(scope_dir(SkillScope::voice_input)), (std::vector<std::string>{"轻度整理"}))
      << "voice-input user skills went into notes; a built-in's name stays";
  EXPECT_EQ(read_skills_state(), (SkillStateMap{{"voice_assistant/skill-2", {false, 77}},
                                                {"voice_assistant/周报", {true, 0}},
                                                {"voice_assistant/周报-2", {false, 0}},
                                                {"voice_input/轻度整理", {true, 0}}}));

  const fs::path knowledge = config() / "memory" / "knowledge";
  EXPECT_EQ(memory::load_note("[技能归档] 会议纪要")->content, " 会议纪要 \n\n整理成会议纪要\n- 结论\n- 待办\n");
  EXPECT_EQ(memory::load_note("[技能归档] skill-1")->content, "a/b\n\n斜杠名字\n");
  EXPECT_EQ(memory::load_note("[技能归档] 翻译")->content, "翻译\n\n翻译成英文\n");
  EXPECT_EQ(folder_names(knowledge).size(), 3u) << testing::PrintToString(folder_names(knowledge));

  const auto messages = capture.messages();
  for (const std::string line :
       {"Unknown legacy scope 'assistant', defaulting to VoiceInput", "Migration completed: 7 skills migrated",
        "Legacy skills.json renamed to skills.json.bak", "Skills migration completed successfully",
        "[Skills] Archived user skill '会议纪要' to note", "[Skills] Migrated 3 voice_input user skill(s) to memory notes"}) {
    EXPECT_TRUE(logged(messages, line)) << line << "\n" << testing::PrintToString(messages);
  }

  // A second start-up changes nothing.
  const std::string state = text(state_file());
  run_skills_startup_migration();
  EXPECT_EQ(text(state_file()), state);
  EXPECT_EQ(folder_names(knowledge).size(), 3u);
  EXPECT_EQ(folder_names(scope_dir(SkillScope::voice_input)), (std::vector<std::string>{"轻度整理"}));
}

TEST_F(SkillsMigration, BlankEmptyAndBrokenLegacyFiles) {
  put(config() / "skills.json", " \n");
  log::Capture capture;
  run_skills_startup_migration();
  EXPECT_EQ(text(config() / "skills.json.bak"), " \n");
  EXPECT_FALSE(fs::exists(state_file())) << "a blank file writes no state";
  EXPECT_TRUE(fs::is_directory(scope_dir(SkillScope::voice_assistant)));

  put(config() / "skills.json", "[]");
  run_skills_startup_migration();
  EXPECT_EQ(text(config() / "skills.json.bak"), "[]") << "an older backup is replaced";
  EXPECT_EQ(text(state_file()), "{}");
  EXPECT_TRUE(logged(capture.messages(), "Migration completed: 0 skills migrated"));

  const std::string broken = R"([{"id":"i","name":"n","content":"c","enabled":true,"scope":"correction"}])";
  put(config() / "skills.json", broken);
  run_skills_startup_migration();
  EXPECT_EQ(text(config() / "skills.json"), broken) << "kept for the next start-up";
  EXPECT_FALSE(fs::exists(scope_dir(SkillScope::voice_input) / "n"));
  EXPECT_TRUE(logged(capture.messages(),
                     "Skills migration failed: Failed to parse legacy skills.json: missing field `created_at` at line 1 "
                     "column 72"))
      << testing::PrintToString(capture.messages());
}

TEST_F(SkillsMigration, InvalidFolderNamesAreRepairedWithTheirState) {
  put_skill(SkillScope::voice_assistant, " 前空格", "d", "one");
  put_skill(SkillScope::voice_assistant, ".隐藏", "d", "two");
  put_skill(SkillScope::voice_assistant, "skill-1", "d", "taken");
  put(state_file(), R"({"voice_assistant/ 前空格":{"enabled":true,"created_at":12}})");
  run_skills_startup_migration();
  const fs::path assistant = scope_dir(SkillScope::voice_assistant);
  EXPECT_EQ(folder_names(assistant), (std::vector<std::string>{"skill-1", "skill-1-2", "skill-2"}));
  // Folders set aside in name order: " 前空格" before ".隐藏".
  EXPECT_EQ(text(assistant / "skill-1-2" / "SKILL.md"), "---\nname: skill-1-2\ndescription: d\n---\n\none");
  EXPECT_EQ(text(assistant / "skill-2" / "SKILL.md"), "---\nname: skill-2\ndescription: d\n---\n\ntwo");
  EXPECT_EQ(read_skills_state(), (SkillStateMap{{"voice_assistant/skill-1-2", {true, 12}}}));
}

TEST_F(SkillsMigration, AnExistingArchiveNoteRemovesTheFolderOnlyWhenItHoldsTheSameText) {
  put_skill(SkillScope::voice_input, "周报", "每周汇总", "步骤");
  put_skill(SkillScope::voice_input, "日报", "每日", "新写的");
  put(config() / "memory" / "knowledge" / "[技能归档] 周报.md", "每周汇总\n\n步骤\n");
  put(config() / "memory" / "[技能归档] 日报.md", "older text");
  put(scope_dir(SkillScope::voice_input) / "无文件" / "readme.txt", "x");
  log::Capture capture;
  run_skills_startup_migration();
  EXPECT_EQ(folder_names(scope_dir(SkillScope::voice_input)), (std::vector<std::string>{"无文件", "日报"}));
  EXPECT_EQ(text(config() / "memory" / "[技能归档] 日报.md"), "older text");
  EXPECT_EQ(folder_names(config() / "memory" / "knowledge"), (std::vector<std::string>{"[技能归档] 周报.md"}));
  const auto messages = capture.messages();
  EXPECT_TRUE(logged(messages, "[Skills] Archive note for '日报' already exists, skipping creation"));
  EXPECT_TRUE(logged(messages, "[Skills] Migrated 1 voice_input user skill(s) to memory notes"));
  EXPECT_TRUE(std::ranges::any_of(messages, [](const std::string& line) {
    return line.starts_with("[Skills] Failed to read user skill '无文件', skipping: ");
  }));
}

}  // namespace
}  // namespace orvane::skills
