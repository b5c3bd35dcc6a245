// The chat's system prompt: its two parts and their sections, the skills
// block within its budget, and the date and zone lines at a fixed moment.
#include <gmock/gmock.h>

#include <fstream>
#include <gtest/gtest.h>

#include "agent/knowledge_targets/skill_filters.h"
#include "chat/system_prompt.h"
#include "chat/system_prompt_sections.h"
#include "core/config_dir.h"
#include "skills/storage/skills_store.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace orvane::chat {
namespace {

using skills::SkillEntry;
using skills::SkillScope;
using skills::SkillSource;

// 2025-03-04 09:05:07.250 +08:00
const core::ManualClock kMarch4{std::chrono::system_clock::time_point(std::chrono::milliseconds(1741050307250))};

// Opening an ofstream does not create folders, so the parents are made first. Binary mode keeps
// the newlines as given, and the temporary stream closes at the end of its statement, so the file
// is complete when this returns.
void put_prompt_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Enabled, in the voice_assistant scope and from the user: the combination the prompt's filter
// lets through. A test varies the name and the description; the body text is not expected in any
// block.
SkillEntry user_skill(std::string name, std::string description) {
  return {std::move(name), std::move(description), "body", SkillScope::voice_assistant, true, SkillSource::user};
}

// The pointers refer into entries, which must stay alive and unmoved until the block is rendered.
// The result is nullopt, not an empty string, when there is nothing to list.
std::optional<std::string> block_of(const std::vector<SkillEntry>& entries) {
  std::vector<const SkillEntry*> pointers;
  for (const SkillEntry& entry : entries) pointers.push_back(&entry);
  return render_available_skills_block(pointers);
}

// Nothing is escaped here: a caller passes names, descriptions and locations as they should stand
// in the block, for example a&amp;b for a skill called a&b.
std::string entry_text(const std::string& name, const std::string& description, const std::string& location) {
  return "  <skill>\n    <name>" + name + "</name>\n    <description>" + description +
         "</description>\n    <location>" + location + "</location>\n  </skill>\n";
}

// The budget: 38 characters of tags, the entry's fixed text and its name; the
// rest of 8000 is description. Counted in characters, so 中 counts once.
std::string description_for_entry_chars(const std::string& name, std::size_t entry_chars) {
  // size() counts bytes, which equals characters as long as the name is ASCII. For "big" the fixed
  // text is 135: 129 of markup and path, plus the three letters twice, once as the name and once
  // in the location.
  const std::size_t fixed = entry_text(name, "", "skills/voice_assistant/" + name + "/SKILL.md").size();
  std::string description;
  // Adds one character for each one still missing. For "big" and 7962 that is 7962 - 135 = 7827
  // characters, or 23481 bytes in UTF-8, so a budget counted in bytes would drop this entry. A
  // target at or below the fixed size gives an empty description.
  for (std::size_t i = fixed; i < entry_chars; ++i) description += "中";
  return description;
}

TEST(ChatSkillsBlock, EscapesAndLocatesEachSkill) {
  const std::vector<SkillEntry> entries{user_skill("a&b", "x<y"),
                                        {"builtin-one", "\"q\" 'a'", "", SkillScope::voice_assistant, true,
                                         SkillSource::builtin}};
  EXPECT_EQ(block_of(entries),
            "<available_skills>\n" +
                entry_text("a&amp;b", "x&lt;y", "skills/voice_assistant/a&amp;b/SKILL.md") +
                entry_text("builtin-one", "&quot;q&quot; &apos;a&apos;", "builtin://builtin-one") +
                "</available_skills>");
  // With no skills there is no block at all, not an empty pair of tags, so the prompt can leave
  // the block out.
  EXPECT_EQ(block_of({}), std::nullopt);
}

TEST(ChatSkillsBlock, LeavesOutWhatDoesNotFitAndCountsIt) {
  const std::string omitted_one = "  <omitted count=\"1\" />\n";
  // 8000 - 38 = 7962 characters fit exactly; one more does not.
  const SkillEntry fits = user_skill("big", description_for_entry_chars("big", 7962));
  // Looking for the omitted line is enough here: if the entry had been dropped, the block would
  // have to count it.
  EXPECT_EQ(block_of({fits})->find("<omitted"), std::string::npos);
  const SkillEntry too_long = user_skill("big", description_for_entry_chars("big", 7963));
  // The tags stay even when no entry is left, because the omitted line still has to be carried.
  EXPECT_EQ(block_of({too_long}), "<available_skills>\n" + omitted_one + "</available_skills>");

  // The second is dropped, the third still fits after it.
  const SkillEntry first = user_skill("first", "one");
  const SkillEntry third = user_skill("third", "three");
  // Rendering does not stop at the first entry that is too long. The omitted line comes after the
  // kept entries, not at the place of the dropped one.
  EXPECT_EQ(block_of({first, too_long, third}),
            "<available_skills>\n" + entry_text("first", "one", "skills/voice_assistant/first/SKILL.md") +
                entry_text("third", "three", "skills/voice_assistant/third/SKILL.md") + omitted_one +
                "</available_skills>");

  // A kept entry that leaves no room for the omitted line gives its place to it.
  const SkillEntry filling = user_skill("fill", description_for_entry_chars("fill", 7962 - 10));
  // The filling entry leaves 10 characters, while the omitted line with its newline takes 24. So
  // the kept entry is dropped too, and the count rises from 1 to 2.
  EXPECT_EQ(block_of({filling, too_long}),
            "<available_skills>\n  <omitted count=\"2\" />\n</available_skills>");
}

// The two zov entries differ in source: the built-in is hidden, the user's own skill of that name
// is listed. A filter by name alone would lose the user's skill.
TEST(ChatSkillsBlock, ListsOnlyEnabledAssistantSkillsWithoutTheHiddenBuiltins) {
  const std::vector<SkillEntry> listed{
      {"zov", "built-in", "", SkillScope::voice_assistant, true, SkillSource::builtin},
      {"语音修改", "built-in", "", SkillScope::voice_assistant, true, SkillSource::builtin},
      user_skill("zov", "mine"),
      {"off", "disabled", "", SkillScope::voice_assistant, false, SkillSource::user},
      {"input", "voice input", "", SkillScope::voice_input, true, SkillSource::user},
  };
  const auto qualifying = agent::filter_prompt_skills(listed);
  EXPECT_EQ(render_available_skills_block(qualifying),
            "<available_skills>\n" + entry_text("zov", "mine", "skills/voice_assistant/zov/SKILL.md") +
                "</available_skills>");
}

// Members are built in the order of their declaration, and the order matters: home_ must exist
// before override_ points the configuration at it, and override_ must be in force before
// config_dir_ is asked for.
class ChatSystemPromptTest : public ::testing::Test {
 protected:
  ChatSystemPromptTest() : override_(home_.path()), config_dir_(core::app_config_dir().value()) {}

  // The store's listing without its built-ins, so that no skill qualifies unless a test adds one.
  static std::vector<SkillEntry> user_skills_only() {
    std::vector<SkillEntry> listed = skills::list_skills();
    std::erase_if(listed, [](const SkillEntry& skill) { return skill.source == SkillSource::builtin; });
    return listed;
  }
  // The listing is handed over as a function, not as a result, so skills that a test writes after
  // the set-up are still seen when the prompt is built.
  const ChatPromptSources sources_{kMarch4, user_skills_only};

  // Holds for kMarch4 under the fixture's own zone. A test that switches the zone has to spell out
  // its date lines itself.
  std::string dynamic_tail() const {
    return "# 日期与时区\n\n当前日期：2025-03-04\n系统时区：+08:00（UTC+08:00）\n\n# 工作区\n\n"
           "Orvane配置目录（默认只读）：" +
           config_dir_.string() + "\n助理专用可写工作区：" + (config_dir_ / "tmp" / "assistant-shell").string();
  }

  // Without a fixed zone the date and offset lines would follow the machine that runs the tests.
  test::ScopedTimeZone zone_{"Asia/Shanghai"};
  test::TempDir home_;
  core::ScopedConfigBaseOverride override_;
  std::filesystem::path config_dir_;
};

TEST_F(ChatSystemPromptTest, WithoutSkillsOrMemoryEndsWithTheSkillsRulesAndTheWorkspace) {
  // A file of nothing but white space counts as an empty soul, just as the assertion on the stable
  // text requires.
  put_prompt_file(config_dir_ / "memory" / ".system" / "SOUL.md", " \n");
  const ChatSystemPrompt prompt = build_chat_system_prompt(config_dir_, true, sources_);
  // An empty soul leaves no section and no extra blank line behind.
  EXPECT_EQ(prompt.stable_text,
            std::string(kChatIdentitySection) + "\n\n" + std::string(kChatToolsSection) + "\n\n" +
                std::string(kChatToolCallStyleSection) + "\n\n" + std::string(kChatExecutionSection) + "\n\n" +
                std::string(kChatFinalOutputSection) + "\n\n" + std::string(kChatSafetySection) + "\n\n" +
                std::string(kChatSkillsSection));
  EXPECT_THAT(prompt.stable_text, ::testing::Not(::testing::HasSubstr("<available_skills>")));
  // The memory section is there even when no memory file exists; what is missing is the text that
  // would follow it.
  EXPECT_EQ(prompt.dynamic_text, std::string(kChatMemorySection) + "\n\n" + dynamic_tail());
  EXPECT_EQ(join_chat_system_prompt(prompt), prompt.stable_text + "\n\n" + prompt.dynamic_text);
  // The real folder of this build's configuration.
  EXPECT_THAT(prompt.stable_text, ::testing::HasSubstr("Linux 为 \"~/.config/Orvane/\""));
}

TEST_F(ChatSystemPromptTest, PutsSoulSkillsAndMemorySectionsInTheirPlaces) {
  // The newlines around the soul's text are trimmed, so that one blank line separates it from its
  // neighbours whatever the file begins and ends with.
  put_prompt_file(config_dir_ / "memory" / ".system" / "SOUL.md", "\n# 灵魂\n\n温和而直接。\n");
  put_prompt_file(config_dir_ / "memory" / "style.md", "回答简短。");
  ASSERT_TRUE(skills::write_skill(user_skill("notes", "Takes notes"), std::nullopt));
  ASSERT_TRUE(skills::set_skill_enabled("notes", SkillScope::voice_assistant, true));
  ASSERT_TRUE(skills::write_skill(user_skill("quiet", "Never listed"), std::nullopt));
  // The entry was written as enabled, and is then switched off in the store. It must not show up,
  // so the store's later setting is the one that counts.
  ASSERT_TRUE(skills::set_skill_enabled("quiet", SkillScope::voice_assistant, false));

  const ChatSystemPrompt prompt = build_chat_system_prompt(config_dir_, true, sources_);
  EXPECT_TRUE(prompt.stable_text.starts_with(std::string(kChatIdentitySection) + "\n\n# 灵魂\n\n温和而直接。\n\n# 工具"))
      << prompt.stable_text;
  // Checking the end as a whole also shows that "quiet" is absent, since the notes entry stands
  // alone between the tags.
  EXPECT_TRUE(prompt.stable_text.ends_with(std::string(kChatSkillsSection) + "\n\n<available_skills>\n" +
                                           entry_text("notes", "Takes notes",
                                                      "skills/voice_assistant/notes/SKILL.md") +
                                           "</available_skills>"))
      << prompt.stable_text;
  EXPECT_TRUE(prompt.dynamic_text.starts_with(std::string(kChatMemorySection) + "\n\n# 风格\n"));
  // style.md has no final newline, yet a blank line follows its text.
  EXPECT_THAT(prompt.dynamic_text, ::testing::HasSubstr("回答简短。\n\n# 日期与时区"));
  EXPECT_TRUE(prompt.dynamic_text.ends_with(dynamic_tail()));

  // Without the soul wanted, the identity is followed by the tools at once.
  EXPECT_THAT(build_chat_system_prompt(config_dir_, false, sources_).stable_text,
              ::testing::StartsWith(std::string(kChatIdentitySection) + "\n\n# 工具"));
}

TEST_F(ChatSystemPromptTest, OffersTheBuiltinsOfTheStoreButNotZovOrTheVoiceEditor) {
  // With no listing function given, the skills come from the store itself, built-ins included.
  const ChatPromptSources store_listing{kMarch4, {}};
  const std::string stable = build_chat_system_prompt(config_dir_, false, store_listing).stable_text;
  EXPECT_THAT(stable, ::testing::HasSubstr("<location>builtin://orvane-troubleshooting</location>"));
  // The closing "<" ends the location, so a built-in whose name merely begins with zov would not
  // match.
  EXPECT_THAT(stable, ::testing::Not(::testing::HasSubstr("builtin://zov<")));
  EXPECT_THAT(stable, ::testing::Not(::testing::HasSubstr("builtin://语音修改<")));
}

// The fixed moment is 01:05 UTC on 4 March. At -03:30 that is 21:35 on 3 March, so the date has to
// move back a day along with the zone. The half hour also catches an offset cut to whole hours or
// given the wrong sign for its minutes.
TEST_F(ChatSystemPromptTest, WritesTheZoneOfANegativeHalfHourOffset) {
  test::ScopedTimeZone st_johns("America/St_Johns");
  const ChatSystemPrompt prompt = build_chat_system_prompt(config_dir_, false, sources_);
  EXPECT_THAT(prompt.dynamic_text, ::testing::HasSubstr("当前日期：2025-03-03\n系统时区：-03:30（UTC-03:30）\n\n# 工作区"));
}

}  // namespace
}  // namespace orvane::chat
