// The voice assistant's system prompt from the files of a configuration
// folder, at a fixed hour and zone: whole goldens, the sections that depend on
// the moment of the key press, the dictionary rules and the file digests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "agent/assistant_prompt/assistant_prompt.h"
#include "agent/assistant_prompt/memory_sections.h"
#include "agent/knowledge_targets/skill_filters.h"
#include "core/config_dir.h"
#include "core/digest.h"
#include "memory/storage/listing.h"
#include "support/files.h"
#include "support/scoped_time_zone.h"
#include "support/stored_secrets.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

input::FocusInfo focus_on(std::string app_name, std::string title) {
  input::FocusInfo focus;
  focus.app_name = std::move(app_name);
  focus.window_title = std::move(title);
  return focus;
}

struct AssistantPrompt : ::testing::Test {
  // canonical fails on a path that does not exist, so only the temporary base is resolved and the
  // folder name is added afterwards. That lets a test ask for this path before it has created the
  // folder.
  fs::path config() const { return fs::canonical(base.path()) / "Orvane"; }
  fs::path memory() const { return config() / "memory"; }
  fs::path knowledge() const { return memory() / "knowledge"; }
  // Replaces a file already there. The stream is a temporary, so it is closed at the end of the
  // statement and the text can be read back at once.
  static void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  AssistantPromptContext build(const std::optional<input::FocusInfo>& focus = std::nullopt,
                               AssistantScreenState screen = AssistantScreenState::screen_captured,
                               const std::optional<RecallSegmentHint>& hint = std::nullopt) {
    return build_assistant_prompt_context(config(), focus, screen, hint, clock);
  }
  // The environment section: the prompt's last.
  std::string environment(const AssistantPromptContext& context) {
    // Searches from the end, so the same heading text inside a user's note cannot be taken for the
    // section. If the heading is absent, substr throws and the test fails.
    return context.prompt.substr(context.prompt.rfind("# 环境"));
  }
  // The committed golden; with ORVANE_WRITE_GOLDENS set, the prompt is first
  // written over it, to renew it after a deliberate change (review the diff).
  static std::string golden(const std::string& name, const std::string& actual) {
    // The new text is written and closed before the file is read back, so with the variable set
    // the comparison passes whatever the prompt says.
    if (std::getenv("ORVANE_WRITE_GOLDENS")) std::ofstream(test::fixture_path("agent/" + name), std::ios::binary) << actual;
    return test::read_fixture("agent/" + name);
  }

  // Declared first because override_ takes its path. Members are destroyed in reverse order, so
  // the clock, zone and override go before the folder does.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::ScopedTimeZone zone{"Asia/Shanghai"};
  // 2026-12-19 13:42:05 in Shanghai.
  core::ManualClock clock{std::chrono::sys_days{std::chrono::December / 19 / 2026} + 5h + 42min + 5s};
};

TEST_F(AssistantPrompt, AnEmptyConfigurationFolderGivesTheFixedSectionsAndTheEnvironment) {
  fs::create_directories(config());
  const AssistantPromptContext context = build();
  EXPECT_EQ(context.prompt, golden("assistant_prompt_empty.txt", context.prompt));
  EXPECT_EQ(context.memory_snapshots, (std::vector<MemoryFileSnapshot>{{memory() / "style.md", std::nullopt},
                                                                        {memory() / "dictionary.md", std::nullopt}}));
  EXPECT_TRUE(context.prepared_attachments.empty());
}

TEST_F(AssistantPrompt, TheUsersFilesFillTheirSections) {
  put(config() / "skills" / "voice_assistant" / "周报" / "SKILL.md",
      "---\nname: 周报\ndescription: 每周 <五> 汇总\n---\n\n按我的方式写");
  put(config() / "skills" / "voice_assistant" / "关掉的" / "SKILL.md", "---\nname: 关掉的\ndescription: d\n---\n\nx");
  put(config() / "skills" / "skills-state.json",
      R"({"voice_assistant/周报":{"enabled":true,"created_at":1},"voice_assistant/关掉的":{"enabled":false,"created_at":2},)"
      R"("voice_assistant/语音修改":{"enabled":false}})");
  put(memory() / "style.md", "\n  \n\n");
  // Kubernetes appears under two bullet signs, and A to B is spelt four times with three arrows.
  // The dictionary test below takes the half-empty rules and the line with two arrows one by one.
  put(memory() / "dictionary.md",
      "# 词典\n- Kubernetes\n* Kubernetes\nA -> B\nA→B\nA => B\nA ->\n=> B\n-> B\nA -> B\nx → y -> z\n");
  put(knowledge() / "关于我.md", "---\ndescription: 我\n---\n");
  put(knowledge() / "assets" / "price list.pdf", "%PDF-1.4 prices");
  put(knowledge() / "assets" / "shop.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\0'));
  // The link has %20 where the file name has a space, so it must be percent-decoded before the
  // file can be found.
  put(knowledge() / "常用资料.md",
      "## 价格\n每月 10 元，见 [价目表](./assets/price%20list.pdf)。\n\n![店面 <正门>](./assets/shop.png)");
  put(knowledge() / "[归档] 旧.md", "old");
  put(knowledge() / "plan <b>.md", "---\ndescription: |\n  第一行\n\n  第二行\n---\n[图](./assets/shop.png)");
  put(memory() / "legacy.md", "legacy note");
  put(memory() / "style.md.bak", "not a note");
  // An ASSERT macro returns from the function it is in, so a failure here leaves only the lambda;
  // the test itself goes on.
  const auto touch = [](const fs::path& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  // Fixed times, with the plan newer than the legacy note, keep an order by time from depending on
  // how fast the files were written.
  touch(knowledge() / "plan <b>.md", 2000);
  touch(memory() / "legacy.md", 1000);

  const input::FocusInfo focus = focus_on("WeChat", " WeChat ");
  const AssistantPromptContext context = build(focus, AssistantScreenState::window_captured);
  EXPECT_EQ(context.prompt, golden("assistant_prompt_files.txt", context.prompt));
  ASSERT_EQ(context.memory_snapshots.size(), 2u);
  EXPECT_EQ(context.memory_snapshots[0].sha256, core::sha256_hex("\n  \n\n")) << "no section, but the hash";
  // Three links to assets are written above, two of them to shop.png, yet two attachments are
  // expected. Stopping here on a wrong count protects the indexing below.
  ASSERT_EQ(context.prepared_attachments.size(), 2u);
  EXPECT_EQ(context.prepared_attachments[0].label, "价目表");
  EXPECT_EQ(context.prepared_attachments[1].source_note, "memory/knowledge/常用资料.md");
}

// The dictionary, the always-loaded notes and the index's descriptions hand
// no secret's value to the model; the words around them still go.
TEST_F(AssistantPrompt, StoredSecretsAreMaskedInEverySection) {
  put(memory() / "dictionary.md", std::string(test::kDictionaryWithSecrets));
  put(knowledge() / "关于我.md", std::string(test::kNoteWithSecrets));
  put(knowledge() / "家里网络.md", "---\ndescription: 路由器密码 Tp8866aa\n---\n" + std::string(test::kNoteWithSecrets));
  const std::string prompt = build().prompt;
  // The two checks hold each other in place: masking the whole text would satisfy the first and
  // fail the second.
  EXPECT_TRUE(test::holds_no_stored_secret(prompt));
  EXPECT_TRUE(test::holds_every_ordinary_word(prompt));
  EXPECT_NE(prompt.find("路由器在书房，型号 AX3000。"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("<name>家里网络</name>"), std::string::npos) << prompt;
}

TEST_F(AssistantPrompt, TheEnvironmentDescribesTheKeyPress) {
  fs::create_directories(config());
  // The clock stands at 13:42:05 but the text says 13:00: minutes are dropped, so the prompt stays
  // the same within one hour.
  const std::string head =
      "# 环境\n\n- 平台：linux\n- 快捷键修饰键：`ctrl`（仅前台应用内操作，如 ctrl+c / ctrl+v / ctrl+z）\n- 当前时间：2026-12-19 13:00\n";
  const std::string tail = "- 知识库目录：memory/knowledge/（新笔记写入此目录；已有条目见「知识库」索引）";
  const input::FocusInfo titled = focus_on("Chrome", "  Inbox  ");
  // Without a focus the foreground line is left out and the screenshot line names no app, even
  // when the state is window_captured.
  const struct {
    std::optional<input::FocusInfo> focus;
    AssistantScreenState screen;
    std::optional<RecallSegmentHint> hint;
    std::string middle;
  } cases[] = {
      {titled, AssistantScreenState::window_captured, std::nullopt,
       "- 前台应用：Chrome — Inbox\n- 屏幕状态：本轮 user message 已附按键瞬间的【Chrome】应用窗口截图\n"},
      {std::nullopt, AssistantScreenState::window_captured, std::nullopt,
       "- 屏幕状态：本轮 user message 已附按键瞬间的屏幕截图\n"},
      {std::nullopt, AssistantScreenState::capture_failed, std::nullopt,
       "- 屏幕状态：本轮未能获取截图，user message 未附图片\n"},
      {std::nullopt, AssistantScreenState::capture_disabled, RecallSegmentHint{"seg-7", 3},
       "- 屏幕状态：屏幕功能已被用户在权限页关闭（设置→权限→「用于zov」）。本轮无视觉上下文，请勿调用 "
       "read_file({\"path\":\"screenshot\"})——调用会被运行时拒绝。请仅基于文本输入完成任务。\n"
       "- 全面回忆短期上下文：本轮有最近相关 segment 可按需加载（segment_id=`seg-7`，可用图片 3 张）。"
       "仅当当前截图不足以理解“刚才 / 上面 / 之前看过”的视觉内容时调用对应工具。\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(environment(build(c.focus, c.screen, c.hint)), head + c.middle + tail);
  // 13:42:05 plus 18 minutes is 14:00:05, just past the hour.
  clock.advance(18min);
  EXPECT_NE(environment(build()).find("当前时间：2026-12-19 14:00\n"), std::string::npos) << "the hour changes the text";
}

TEST(AssistantPromptSkills, UserSkillsAndTheOpenBuiltInsAreListed) {
  using skills::SkillEntry;
  using skills::SkillScope;
  using skills::SkillSource;
  // A built-in and a user entry share the name zov, so filtering by name alone would lose the
  // user's. The disabled entry and the voice_input one are absent from both expected lists.
  const std::vector<SkillEntry> listed = {
      {"zov", "", "", SkillScope::voice_assistant, true, SkillSource::builtin},
      {"orvane-troubleshooting", "", "", SkillScope::voice_assistant, true, SkillSource::builtin},
      {"语音修改", "", "", SkillScope::voice_assistant, true, SkillSource::builtin},
      {"zov", "", "", SkillScope::voice_assistant, true, SkillSource::user},
      {"关掉的", "", "", SkillScope::voice_assistant, false, SkillSource::user},
      {"轻度整理", "", "", SkillScope::voice_input, true, SkillSource::builtin},
  };
  // The star marks a user's skill, which is how the expected lists tell the two zov entries apart.
  const auto names = [](const std::vector<const SkillEntry*>& kept) {
    std::vector<std::string> found;
    for (const SkillEntry* skill : kept) found.push_back(skill->name + (skill->source == SkillSource::user ? "*" : ""));
    return found;
  };
  // The names passed in hide built-ins only: both named built-ins go, while the user's zov stays.
  EXPECT_EQ(names(assistant_prompt_skills(listed, {"zov", "orvane-troubleshooting"})),
            (std::vector<std::string>{"语音修改", "zov*"}));
  // Here orvane-troubleshooting stays, and the built-ins zov and 语音修改 go.
  EXPECT_EQ(names(filter_prompt_skills(listed)), (std::vector<std::string>{"orvane-troubleshooting", "zov*"}));
}

TEST(AssistantPromptDictionary, TermsAndRules) {
  const std::string header = "# 用户词典\n\n";
  // A rule needs text on both sides of its arrow; otherwise the line becomes a term. In "-> B" the
  // dash is taken as a bullet, which leaves "> B". In "x → y -> z" the split is at →, since a
  // split at -> would have given x → y → z. The row with carriage returns shows that line ends are
  // stripped and repeats merged.
  const struct {
    std::string text;
    std::string expected_tail;  // after the fixed header; empty for no section
  } cases[] = {
      {"A -> B", "\n\n## 替换规则\n- A → B"},
      {"A→B", "\n\n## 替换规则\n- A → B"},
      {"A => B", "\n\n## 替换规则\n- A → B"},
      {"A ->", "\n\n## 专有名词 / 固定写法\n- A ->"},
      {"=> B", "\n\n## 专有名词 / 固定写法\n- => B"},
      {"-> B", "\n\n## 专有名词 / 固定写法\n- > B"},
      {"x → y -> z", "\n\n## 替换规则\n- x → y -> z"},
      {"- 词\r\n* 词\r\nA -> B\r\nA→B\r\n", "\n\n## 专有名词 / 固定写法\n- 词\n\n## 替换规则\n- A → B"},
      {"# only\n  # comments\n\n", ""},
  };
  for (const auto& c : cases) {
    const auto section = render_dictionary_section(c.text);
    if (c.expected_tail.empty()) {
      EXPECT_EQ(section, std::nullopt) << c.text;
      continue;
    }
    ASSERT_TRUE(section) << c.text;
    EXPECT_TRUE(section->starts_with(header)) << *section;
    EXPECT_EQ(section->substr(section->find("普通词一行一个。") + std::string("普通词一行一个。").size()), c.expected_tail)
        << c.text;
  }
}

TEST(AssistantPromptDigest, MissingUnreadableAndEmptyFiles) {
  test::TempDir dir;
  std::ofstream(dir / "empty.md") << "";
  // The byte E9 opens a UTF-8 sequence whose further bytes never come, so this is not valid UTF-8.
  std::ofstream(dir / "latin1.md") << "caf\xe9";
  using State = memory::TextFileDigest::State;
  EXPECT_EQ(memory::read_text_file_digest(dir / "none.md").state, State::missing);
  EXPECT_EQ(memory::read_text_file_digest(dir / "latin1.md").state, State::unreadable);
  // A directory exists, so it counts as unreadable and not as missing.
  EXPECT_EQ(memory::read_text_file_digest(dir.path()).state, State::unreadable);
  const auto empty = memory::read_text_file_digest(dir / "empty.md");
  EXPECT_EQ(empty.state, State::loaded);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(empty.path, dir / "empty.md");
}

}  // namespace
}  // namespace orvane::agent
