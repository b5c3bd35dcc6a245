// The skills commands as the skills page reaches them: camelCase arguments
// through the dispatcher on a temporary configuration folder, the exact JSON
// answers, the folders and state file on disk, and the cached list the
// dictation paths read.
#include <gtest/gtest.h>

#include <fstream>

#include "app/shared_states.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/skill_entry_json.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct SkillsDispatch : ::testing::Test {
  // The commands and the tests share these state objects, which is why a test can look into the
  // skill cache without going through a command.
  SkillsDispatch() { manage_shared_states(app.states, states); }

  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }
  // Builds the object the page sends. Description, scope and source are fixed, so the tests vary
  // just the name, the content and the switch.
  static json skill(std::string name, std::string content, bool enabled = true) {
    return {{"name", std::move(name)}, {"description", "说明"}, {"content", std::move(content)},
            {"scope", "voice_assistant"}, {"enabled", enabled}, {"source", "user"}};
  }
  // Reads the cache itself, in its order, and so also shows the skills that get_skills leaves out
  // of its answer.
  std::vector<std::string> cached_names() const {
    std::vector<std::string> names;
    for (const auto& entry : states.skills->get()) names.push_back(entry.name);
    return names;
  }
  fs::path assistant() const { return base / "Orvane" / "skills" / "voice_assistant"; }
  fs::path state_file() const { return base / "Orvane" / "skills" / "skills-state.json"; }
  // Creates missing parent folders and replaces an existing file. Binary mode keeps line ends as
  // given, and the temporary stream closes at the end of the statement, so the next command reads
  // the full text.
  static void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The order of these members matters: the override needs the folder's path, and the application
  // goes first on destruction, while the configuration folder is still redirected.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  SharedStates states = shared_states_over(state::new_app_state());
  test::FakeApp app;
};

TEST_F(SkillsDispatch, GetSkillsAnswersTheVisibleListAndCachesTheWholeOne) {
  auto fresh = call("get_skills");
  ASSERT_TRUE(fresh) << fresh.error();
  // Two of the six cached skills are answered. The other four stay hidden from the page but remain
  // available to readers of the cache.
  ASSERT_EQ(fresh->size(), 2u);
  EXPECT_EQ((*fresh)[0]["name"], "语音修改");
  EXPECT_EQ((*fresh)[1]["name"], "打开网站");
  EXPECT_EQ(cached_names(), (std::vector<std::string>{"轻度整理", "深度整理", "zov", "语音修改", "打开网站",
                                                      "orvane-troubleshooting"}));

  // A user folder with the name of a hidden built-in makes that name visible, now with source
  // "user" and listed after the built-ins. The blank line after the front matter is not part of
  // the content, while the final line end is.
  put(assistant() / "轻度整理" / "SKILL.md", "---\nname: 轻度整理\ndescription: 我的\n---\n\n我的整理\n");
  // The second entry has no created_at and must still be accepted, since its switch shows up in
  // the answer below.
  put(state_file(), R"({"voice_assistant/轻度整理":{"enabled":true,"created_at":5},"voice_assistant/打开网站":{"enabled":false}})");
  // The instructions are the built-ins' own (their text is pinned by the skills tests).
  const auto& builtins = skills::builtin_skills();
  // The built-in texts are spliced in through dump(), which adds the quotes and escapes the line
  // ends. Indexes 3 and 4 are the fourth and fifth built-ins, the two the page sees by default.
  EXPECT_EQ(call("get_skills").value(), json::parse(R"([
    {"name":"语音修改","description":"选中文字时修改选中部分，未选中时自动修改全文。","content":)" +
                                                  json(builtins[3].content).dump() + R"(,
     "scope":"voice_assistant","enabled":true,"source":"builtin"},
    {"name":"打开网站","description":"打开或访问网站——把口述的网站名、产品名或域名转换为可打开的网址","content":)" +
                                                  json(builtins[4].content).dump() + R"(,
     "scope":"voice_assistant","enabled":false,"source":"builtin"},
    {"name":"轻度整理","description":"我的","content":"我的整理\n","scope":"voice_assistant","enabled":true,"source":"user"}
  ])"));
  // The built-in text keeps its CRLF line ends and its leading blank lines; nothing normalises
  // them on the way.
  EXPECT_TRUE(builtins[3].content.starts_with("\r\n\r\n# 语音修改\r\n"));
}

TEST_F(SkillsDispatch, ARenameKeepsTheCreationTimeAndTheFolderWithItsFiles) {
  // A null originalName means a new skill, and so does leaving the key out, as the next call does.
  ASSERT_EQ(call("save_skill", {{"skill", skill("早", "first")}, {"originalName", nullptr}}).value(), json(nullptr));
  ASSERT_EQ(call("save_skill", {{"skill", skill("周报", "weekly")}}).value(), json(nullptr));
  // Fixed times replace the ones the saves wrote. 周报 gets 10 and 早 gets 20, so 周报 counts as older
  // although it was saved second.
  put(state_file(), R"({"voice_assistant/周报":{"enabled":true,"created_at":10},"voice_assistant/早":{"enabled":true,"created_at":20}})");
  // The extra file tells a moved folder from one written anew with just SKILL.md.
  put(assistant() / "周报" / "template.md", "模板");

  // The state entry moves to the new key and keeps its time of 10, while the switch takes the
  // value sent with the save, here false.
  ASSERT_EQ(call("save_skill", {{"skill", skill("月报", "monthly", false)}, {"originalName", "周报"}}).value(), json(nullptr));
  EXPECT_EQ(test::read_file(assistant() / "月报" / "template.md"), "模板");
  EXPECT_EQ(test::read_file(assistant() / "月报" / "SKILL.md"), "---\nname: 月报\ndescription: 说明\n---\n\nmonthly");
  EXPECT_FALSE(fs::exists(assistant() / "周报"));
  // Both sides are parsed, so spacing and key order in the file do not matter.
  EXPECT_EQ(json::parse(test::read_file(state_file())),
            json::parse(R"({"voice_assistant/早":{"enabled":true,"created_at":20},"voice_assistant/月报":{"enabled":false,"created_at":10}})"));
  auto listed = call("get_skills");
  ASSERT_TRUE(listed) << listed.error();
  // Two visible built-ins come first, then the two user skills by creation time: index 2 has time
  // 10, index 3 has time 20.
  ASSERT_EQ(listed->size(), 4u);
  EXPECT_EQ((*listed)[2]["name"], "月报") << "still older than 早";
  EXPECT_EQ((*listed)[3]["name"], "早");

  // A refused save leaves the cache as the last success made it.
  EXPECT_EQ(call("save_skill", {{"skill", skill("早", "again")}, {"originalName", nullptr}}).error(),
            "Skill '早' already exists in this scope");
  // Six built-ins and two user skills; the refused save added nothing.
  EXPECT_EQ(cached_names().size(), 8u);
  // rfind with position 0 tests for a prefix, which leaves the decoder's own wording after it
  // open. A number is an error here, not a missing name.
  EXPECT_EQ(call("save_skill", {{"skill", skill("周报", "x")}, {"originalName", 3}}).error().rfind(
                "invalid args `originalName` for command `save_skill`: ", 0),
            0u);
  EXPECT_EQ(call("save_skill", {{"originalName", "a"}}).error(),
            "invalid args `skill` for command `save_skill`: command save_skill missing required key skill");
}

TEST_F(SkillsDispatch, ToggleAndDeleteRefreshTheCacheAtOnce) {
  ASSERT_EQ(call("save_skill", {{"skill", skill("周报", "weekly", false)}}).value(), json(nullptr));
  // A name not in the cache also gives false, so it is the true after the toggle that shows the
  // skill is present and switched on.
  auto enabled_of = [this](std::string_view name) {
    for (const auto& entry : states.skills->get()) {
      if (entry.name == name) return entry.enabled;
    }
    return false;
  };
  EXPECT_FALSE(enabled_of("周报"));
  EXPECT_EQ(call("toggle_skill", {{"name", "周报"}, {"scope", "voice_assistant"}, {"enabled", true}}).value(), json(nullptr));
  // No get_skills runs in between: the toggle itself has to refresh the cache.
  EXPECT_TRUE(enabled_of("周报"));
  EXPECT_EQ(call("toggle_skill", {{"name", "zov"}, {"scope", "voice_assistant"}, {"enabled", false}}).error(),
            "「zov」是默认技能，不能切换状态");
  EXPECT_TRUE(call("toggle_skill", {{"name", "周报"}, {"scope", "VoiceAssistant"}, {"enabled", true}}).error().starts_with(
      "invalid args `scope` for command `toggle_skill`: unknown variant `VoiceAssistant`"));

  // The folder disappears behind the application's back. Deleting must still succeed and clear the
  // leftover state entry, which leaves "{}" on disk and the six built-ins in the cache.
  fs::remove_all(assistant() / "周报");
  // The scope may also arrive as an object with the variant name as its key and null as its value.
  EXPECT_EQ(call("delete_skill", {{"name", "周报"}, {"scope", {{"voice_assistant", nullptr}}}}).value(), json(nullptr));
  EXPECT_EQ(test::read_file(state_file()), "{}");
  EXPECT_EQ(cached_names().size(), 6u);
  EXPECT_EQ(call("delete_skill", {{"name", "打开网站"}, {"scope", "voice_assistant"}}).error(), "「打开网站」是内置技能，不能删除");
}

// The state file cannot be read: switching another skill keeps it aside
// instead of writing over everyone's switches and times.
TEST_F(SkillsDispatch, ACorruptStateFileSurvivesAToggleOfAnotherSkill) {
  ASSERT_EQ(call("save_skill", {{"skill", skill("周报", "weekly")}}).value(), json(nullptr));
  // This is valid JSON, but "yes" is a string where a boolean belongs. That one entry makes the
  // whole file count as unreadable, the well-formed second entry included.
  const std::string corrupt = R"({"voice_assistant/周报":{"enabled":"yes","created_at":10},"voice_assistant/月报":{"enabled":true}})";
  put(state_file(), corrupt);
  EXPECT_EQ(call("toggle_skill", {{"name", "打开网站"}, {"scope", "voice_assistant"}, {"enabled", false}}).value(),
            json(nullptr));
  // The copy set aside must match the old file byte for byte.
  EXPECT_EQ(test::read_file(state_file().string() + ".unreadable"), corrupt);
  // The new file starts from nothing and holds just the toggled skill. With no known creation
  // time, the entry gets 0.
  EXPECT_EQ(json::parse(test::read_file(state_file())),
            json::parse(R"({"voice_assistant/打开网站":{"enabled":false,"created_at":0}})"));
}

TEST_F(SkillsDispatch, ScopeFoldersOpenInTheFileManager) {
  EXPECT_EQ(call("open_skills_dir", {{"scope", "voice_input"}}).value(), json(nullptr));
  // Nothing has created this folder before, so the command has to make it before opening it.
  EXPECT_TRUE(fs::is_directory(base / "Orvane" / "skills" / "voice_input"));
  // The scope is matched with its exact case, and the refusal is the command's own message, not an
  // argument decoding error as in toggle_skill.
  EXPECT_EQ(call("open_skills_dir", {{"scope", "Voice_Input"}}).error(), "Invalid skill scope: Voice_Input");
  EXPECT_EQ(call("open_skills_dir", {{"scope", ""}}).error(), "Invalid skill scope: ");
  // A single opened path shows that the two refused scopes never reached the file manager.
  EXPECT_EQ(app.opener.opened(), (std::vector<std::string>{"path " + (base / "Orvane" / "skills" / "voice_input").string()}));
}

}  // namespace
}  // namespace orvane::app::ipc
