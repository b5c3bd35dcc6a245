// The skills store on a temporary configuration folder: name rules, the
// merged list and its order, saves, renames, deletes and switches, and the
// state file that every change reads and rewrites.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "core/atomic_file_faults.h"
#include "log/log.h"
#include "skills/skill_entry_json.h"
#include "skills/storage/skill_names.h"
#include "skills/storage/skills_state.h"
#include "skills/storage/skills_store.h"
#include "skills_fixture.h"

namespace orvane::skills {
namespace {

namespace fs = std::filesystem;
using SkillsStore = SkillsFolder;

SkillEntry assistant_skill(std::string name, std::string content = "做事", bool enabled = true) {
  return {std::move(name), "说明", std::move(content), SkillScope::voice_assistant, enabled, SkillSource::user};
}

std::vector<std::string> user_skill_names(const std::vector<SkillEntry>& list) {
  std::vector<std::string> names;
  for (const SkillEntry& skill : list) {
    if (skill.source == SkillSource::user) names.push_back(std::string(scope_word(skill.scope)) + "/" + skill.name);
  }
  return names;
}

// The returned pointer points into `list` and must not outlive it; a temporary list is fine while
// the result is used within the same full expression. The scope is not compared, so the earlier of
// two equal names wins.
const SkillEntry* find(const std::vector<SkillEntry>& list, std::string_view name, SkillSource source) {
  for (const SkillEntry& skill : list) {
    if (skill.name == name && skill.source == source) return &skill;
  }
  return nullptr;
}

TEST(SkillNames, FirstBrokenRuleNamesTheProblem) {
  // The limit counts bytes, not characters: 周 takes three bytes in UTF-8, so 67 of them make 201,
  // one over the limit, while 200 letters still pass.
  std::string chinese;
  for (int i = 0; i < 67; ++i) chinese += "周";
  // The order of the checks shows in names that break several rules. `a|b/c` is blamed on the
  // slash and `a?b:c` on the colon, so the forbidden characters are tried in a fixed order, not in
  // the order the name has them. Reserved names are compared without regard to case and up to the
  // dot, so con.md and Com1 fail while COM10 and console pass. The ideographic space U+3000 counts
  // as whitespace.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"周报", ""},
      {std::string(200, 'a'), ""},
      {"COM10", ""},
      {"console", ""},
      {"a.b", ""},
      {"", "Skill name cannot be empty"},
      {" \u3000", "Skill name cannot be empty"},
      {" a", "Skill name cannot start or end with whitespace"},
      {"a\u3000", "Skill name cannot start or end with whitespace"},
      {".", "Skill name cannot be '.' or '..'"},
      {"..", "Skill name cannot be '.' or '..'"},
      {".hidden", "Skill name cannot start with '.'"},
      {"a.", "Skill name cannot end with '.' or ' '"},
      {"a|b/c", "Skill name cannot contain '/'"},
      {"a?b:c", "Skill name cannot contain ':'"},
      {"a\"b", "Skill name cannot contain '\"'"},
      {"a\x01b", "Skill name cannot contain control characters"},
      {"con.md", "'con.md' is a reserved name"},
      {"Com1", "'Com1' is a reserved name"},
      {"lpt9.txt", "'lpt9.txt' is a reserved name"},
      {chinese, "Skill name too long (201 bytes, max 200)"},
  };
  for (const auto& [name, message] : rows) {
    auto valid = validate_skill_name(name);
    EXPECT_EQ(valid ? std::string() : valid.error(), message) << name;
  }
  // Numbering starts at 2 and goes up until a name is free; a name that is free already gets no
  // suffix.
  EXPECT_EQ(unique_skill_name("周报", {"周报", "周报-2"}), "周报-3");
  EXPECT_EQ(unique_skill_name("a", {"b"}), "a");
}

TEST_F(SkillsStore, ListsBuiltinsFirstThenUserSkillsOldestFirst) {
  put_skill(SkillScope::voice_assistant, "新", "d", "n");
  put_skill(SkillScope::voice_assistant, "旧", "d", "o");
  put_skill(SkillScope::voice_assistant, "手工", "d", "h");
  put_skill(SkillScope::voice_assistant, "zov", "d", "shadowed by the built-in");
  put_skill(SkillScope::voice_assistant, "大", "d", "huge time");
  put_skill(SkillScope::voice_input, "手工", "d", "h");
  // None of the next three makes an entry: the dot folder, the folder without a SKILL.md and the
  // file without front matter, which is logged as well. The fourth does, under its folder's name
  // 别名 rather than the `name: other` inside it.
  put(scope_dir(SkillScope::voice_assistant) / ".hidden" / "SKILL.md", "---\nname: x\ndescription: y\n---\n");
  fs::create_directories(scope_dir(SkillScope::voice_assistant) / "空");
  put(scope_dir(SkillScope::voice_assistant) / "坏" / "SKILL.md", "no front matter");
  put(scope_dir(SkillScope::voice_assistant) / "别名" / "SKILL.md", "---\nname: other\ndescription: y\n---\nbody");
  // 9223372036854775808 is 2^63. Read as a signed number it would turn negative and put 大 ahead of
  // the others, where the unsigned order puts it last.
  put(state_file(), R"({"voice_assistant/新":{"enabled":true,"created_at":200},"voice_assistant/旧":{"enabled":false,"created_at":100},
                         "voice_assistant/大":{"enabled":true,"created_at":9223372036854775808},
                         "voice_assistant/zov":{"enabled":false},"voice_assistant/打开网站":{"enabled":false},
                         "Voice_Assistant/手工":{"enabled":true,"created_at":1}})");
  log::Capture capture;
  const std::vector<SkillEntry> list = list_skills();
  ASSERT_GE(list.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i].source, SkillSource::builtin);
  EXPECT_TRUE(list[2].enabled) << "a default skill ignores its state entry";
  EXPECT_FALSE(list[4].enabled) << "打开网站 follows its state entry";
  // A missing entry means different things by source: this built-in is then on, while a user
  // folder is then off, as 手工 shows further down.
  EXPECT_TRUE(list[3].enabled) << "语音修改 is on without an entry";
  // Without a state (key 0) first, in name order and voice_input before voice_assistant; then by time, unsigned.
  EXPECT_EQ(user_skill_names(list), (std::vector<std::string>{"voice_input/手工", "voice_assistant/别名",
                                                              "voice_assistant/手工", "voice_assistant/旧",
                                                              "voice_assistant/新", "voice_assistant/大"}));
  const SkillEntry* alias = find(list, "别名", SkillSource::user);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->content, "body");
  EXPECT_FALSE(find(list, "手工", SkillSource::user)->enabled) << "a key in another case is not the skill's";
  EXPECT_TRUE(find(list, "新", SkillSource::user)->enabled);
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Failed to parse " + (scope_dir(SkillScope::voice_assistant) / "坏" / "SKILL.md").string() +
                          ": File does not start with frontmatter delimiter '---'"),
            messages.end());
}

TEST_F(SkillsStore, SavesCreateEditAndRenameKeepingTheCreationTimeAndTheFolder) {
  // The second argument is the name the skill had before: none creates a folder, the same name
  // edits in place, and a different one renames.
  ASSERT_TRUE(write_skill(assistant_skill("周报", "  每周汇总\n\n"), std::nullopt));
  EXPECT_EQ(text(scope_dir(SkillScope::voice_assistant) / "周报" / "SKILL.md"),
            "---\nname: 周报\ndescription: 说明\n---\n\n每周汇总");
  const SkillStateMap first = read_skills_state();
  ASSERT_EQ(first.size(), 1u);
  const std::uint64_t created = first.at("voice_assistant/周报").created_at;
  EXPECT_GT(created, 1'700'000'000u);

  put(state_file(), R"({"voice_assistant/周报":{"enabled":true,"created_at":42},"voice_assistant/其他":{"enabled":true,"created_at":7}})");
  put(scope_dir(SkillScope::voice_assistant) / "周报" / "notes.txt", "kept");
  ASSERT_TRUE(write_skill(assistant_skill("周报", "改过", false), "周报"));
  ASSERT_TRUE(write_skill(assistant_skill("月报", "改名"), "周报"));
  EXPECT_FALSE(fs::exists(scope_dir(SkillScope::voice_assistant) / "周报"));
  EXPECT_EQ(text(scope_dir(SkillScope::voice_assistant) / "月报" / "notes.txt"), "kept")
      << "the folder moved with what else it held";
  EXPECT_EQ(text(scope_dir(SkillScope::voice_assistant) / "月报" / "SKILL.md"),
            "---\nname: 月报\ndescription: 说明\n---\n\n改名");
  // The rename moves the entry to the new key and keeps 42; `enabled` is true because it is taken
  // from the skill saved last, although the edit before it had passed false. The neighbour 其他
  // comes through both rewrites unchanged, and the keys are in byte order.
  EXPECT_EQ(text(state_file()),
            "{\n  \"voice_assistant/其他\": {\n    \"enabled\": true,\n    \"created_at\": 7\n  },\n"
            "  \"voice_assistant/月报\": {\n    \"enabled\": true,\n    \"created_at\": 42\n  }\n}");

  ASSERT_TRUE(write_skill(assistant_skill("年报"), std::nullopt));
  const std::string before = text(state_file());
  EXPECT_EQ(write_skill(assistant_skill("年报"), "月报").error(), "Cannot rename: skill '年报' already exists");
  EXPECT_EQ(write_skill(assistant_skill("年报"), std::nullopt).error(), "Skill '年报' already exists in this scope");
  put(scope_dir(SkillScope::voice_assistant) / "文件", "a plain file");
  EXPECT_EQ(write_skill(assistant_skill("文件"), std::nullopt).error(), "Skill '文件' already exists in this scope");
  EXPECT_EQ(text(state_file()), before);
  EXPECT_TRUE(fs::exists(scope_dir(SkillScope::voice_assistant) / "月报" / "notes.txt"));
}

TEST_F(SkillsStore, SavesRefusedBeforeAnythingIsWritten) {
  // Built-in names are checked before the scope: 轻度整理 for voice input is refused as a built-in's
  // name, and 周报 there for the scope. The former folder name has checks of its own, with an error
  // that quotes it.
  const std::vector<std::tuple<SkillEntry, std::optional<std::string>, std::string>> rows = {
      {{"周报", "", "c", SkillScope::voice_input, true, SkillSource::user}, std::nullopt, "直接说不支持自定义技能"},
      {{"轻度整理", "", "c", SkillScope::voice_input, true, SkillSource::user}, std::nullopt,
       "「轻度整理」是内置技能名称，不能使用"},
      {assistant_skill("zov"), std::nullopt, "「zov」是内置技能名称，不能使用"},
      {assistant_skill("a/b"), std::nullopt, "Skill name cannot contain '/'"},
      {assistant_skill("新"), std::string(""), "Invalid skill folder name: ''"},
      {assistant_skill("新"), std::string("..\\x"), "Invalid skill folder name: '..\\x'"},
      {assistant_skill("新"), std::string("old."), "Invalid skill folder name: 'old.'"},
      {assistant_skill("新"), std::string(".."), "Invalid skill folder name: '..'"},
      // A NUL would cut the path short at the system call: ".." of the scope folder.
      {assistant_skill("新"), std::string("..\0x", 4), std::string("Invalid skill folder name: '..\0x'", 33)},
  };
  for (const auto& [skill, previous, message] : rows) {
    auto saved = write_skill(skill, previous);
    ASSERT_FALSE(saved) << skill.name;
    // Both strings carry an explicit length in the NUL row, because a literal would otherwise end
    // at the NUL; the comparison then covers the bytes after it.
    EXPECT_EQ(saved.error(), message);
  }
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_FALSE(fs::exists(scope_dir(SkillScope::voice_assistant) / "新"));
  // A user skill of the assistant scope may bear a voice-input built-in's name, but not be switched.
  ASSERT_TRUE(write_skill(assistant_skill("轻度整理"), std::nullopt));
  EXPECT_EQ(set_skill_enabled("轻度整理", SkillScope::voice_assistant, false).error(), "「轻度整理」是默认技能，不能切换状态");
}

TEST_F(SkillsStore, WriteFailuresGiveTheSystemsTextAfterTheirOwnWords) {
  // The fault holds until the end of the test and hits both calls. That the first one names
  // SKILL.md shows that the skill's file is written before its state entry.
  core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::create_temp);
  EXPECT_EQ(write_skill(assistant_skill("周报"), std::nullopt).error(),
            "Failed to write SKILL.md: No space left on device (os error 28)");
  EXPECT_EQ(set_skill_enabled("打开网站", SkillScope::voice_assistant, false).error(),
            "Failed to write skills-state.json: No space left on device (os error 28)");
}

TEST_F(SkillsStore, DeletesAndSwitches) {
  ASSERT_TRUE(write_skill(assistant_skill("周报"), std::nullopt));
  put(state_file(), R"({"voice_assistant/周报":{"enabled":true,"created_at":5},"voice_assistant/gone":{"enabled":true}})");
  EXPECT_EQ(delete_skill_dir("zov", SkillScope::voice_assistant).error(), "「zov」是内置技能，不能删除");
  // As a path `a/..` is the scope folder itself, so letting it through would delete the skills
  // beside it.
  EXPECT_EQ(delete_skill_dir("a/..", SkillScope::voice_assistant).error(), "Invalid skill folder name: 'a/..'");
  ASSERT_TRUE(delete_skill_dir("周报", SkillScope::voice_assistant));
  // Its state entry is removed although there is no folder, which is why the file below ends up as
  // an empty object.
  ASSERT_TRUE(delete_skill_dir("gone", SkillScope::voice_assistant)) << "a missing folder is no error";
  EXPECT_FALSE(fs::exists(scope_dir(SkillScope::voice_assistant) / "周报"));
  EXPECT_EQ(text(state_file()), "{}");
  EXPECT_TRUE(fs::exists(scope_dir(SkillScope::voice_assistant))) << "the scope folder itself stays";

  EXPECT_EQ(set_skill_enabled("深度整理", SkillScope::voice_assistant, true).error(), "「深度整理」是默认技能，不能切换状态");
  ASSERT_TRUE(set_skill_enabled("打开网站", SkillScope::voice_assistant, false));
  // An entry made by a switch gets the time 0, not the present time; that is the same sort key as
  // having no entry.
  EXPECT_EQ(read_skills_state(), (SkillStateMap{{"voice_assistant/打开网站", {false, 0}}}));
  EXPECT_FALSE(find(list_skills(), "打开网站", SkillSource::builtin)->enabled);
}

// An unreadable state file is kept aside before a change writes a new one:
// the other skills' switches and times are not lost with it.
TEST_F(SkillsStore, AnUnreadableStateFileIsKeptAsideNotOverwritten) {
  ASSERT_TRUE(write_skill(assistant_skill("周报"), std::nullopt));
  const std::string corrupt = R"({"voice_assistant/周报":{"created_at":3},"voice_assistant/月报":{"enabled":true,"created_at":9}})";
  put(state_file(), corrupt);
  log::Capture capture;
  EXPECT_FALSE(find(list_skills(), "周报", SkillSource::user)->enabled) << "read as empty";
  EXPECT_EQ(text(state_file()), corrupt) << "listing never writes";

  // The change starts from an empty map, so the new file holds this one entry with time 0; 月报
  // survives in the copy kept aside.
  ASSERT_TRUE(set_skill_enabled("周报", SkillScope::voice_assistant, true));
  EXPECT_EQ(text(skills() / "skills-state.json.unreadable"), corrupt);
  EXPECT_EQ(read_skills_state(), (SkillStateMap{{"voice_assistant/周报", {true, 0}}}));
  put(state_file(), "[");
  ASSERT_TRUE(set_skill_enabled("周报", SkillScope::voice_assistant, false));
  EXPECT_EQ(text(skills() / "skills-state.json.unreadable"), corrupt) << "an earlier backup is not replaced";
  EXPECT_EQ(text(skills() / "skills-state.json.unreadable-2"), "[");
  const auto messages = capture.messages();
  // The column counts bytes: the closing brace where `enabled` is found missing is the 42nd byte,
  // with 周报 taking six of them.
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Failed to parse skills-state.json: missing field `enabled` at line 1 column 42"),
            messages.end()) << testing::PrintToString(messages);

  // When it cannot be kept aside, the change fails and the file stays as it was.
  put(state_file(), "[");
  fs::create_directories(skills() / "skills-state.json.unreadable-3");
  // Without write permission no file can be created or renamed in the folder, so the unreadable
  // file cannot be moved away. The permission is given back before the assertions, because a
  // failed ASSERT leaves the test and the temporary folder still has to be removed.
  fs::permissions(skills(), fs::perms::owner_write, fs::perm_options::remove);
  auto refused = set_skill_enabled("周报", SkillScope::voice_assistant, true);
  fs::permissions(skills(), fs::perms::owner_write, fs::perm_options::add);
  // Root is not held back by permission bits, so the refusal can only be expected for other users.
  if (::geteuid() != 0) {
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Failed to keep unreadable skills-state.json aside: ")) << refused.error();
    EXPECT_EQ(text(state_file()), "[");
  }
}

// Each switch reads the whole state file and rewrites it, so two unserialised changes could both
// start from the same map and the later write would drop the earlier one. Eight threads with ten
// distinct names each must therefore leave 80 entries. No folders exist for these names, so
// switching does not need one.
TEST_F(SkillsStore, ChangesFromManyThreadsAllLand) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i] {
      for (int j = 0; j < 10; ++j) ASSERT_TRUE(set_skill_enabled(fmt::format("s{}-{}", i, j), SkillScope::voice_assistant, true));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(read_skills_state().size(), 80u);
  EXPECT_FALSE(fs::exists(skills() / "skills-state.json.unreadable"));
}

}  // namespace
}  // namespace orvane::skills
