// The agent's path policy on a temporary data folder and home: the resolver
// table, the guards, the host-access lock words and the skill paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agent/paths/agent_paths.h"
#include "agent/paths/path_helpers.h"
#include "core/config_dir.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using Kind = AgentPathError::Kind;
using Resolved = std::expected<AgentPathTarget, AgentPathError>;

// Wraps a concrete target as a successful result. Both conversions, into AgentPathTarget and then
// into the expected, are done here so that a table row names only the target it wants.
template <class T>
Resolved ok(T target) {
  return Resolved(AgentPathTarget(std::move(target)));
}

// Gives each test its own data folder and home, side by side under one temporary folder, so
// neither contains the other. Only a few folders are created; most paths in the tests do not
// exist, which shows that resolving a path does not require it to.
class AgentPaths : public ::testing::Test {
 protected:
  AgentPaths() {
    fs::create_directories(data_ / "memory" / "knowledge");
    fs::create_directories(data_ / "skills" / "voice_assistant");
    fs::create_directories(home_ / "Desktop");
  }
  // Passes the temporary home explicitly, so results do not depend on the account that runs the
  // tests.
  std::expected<AgentPathTarget, AgentPathError> resolve(std::string_view text, bool for_write = false) const {
    return resolve_agent_tool_path(text, data_, for_write, home_);
  }
  // Must stay before data_ and home_: members are initialised in declaration order and both are
  // built from it.
  test::TempDir dir_;
  fs::path data_ = dir_ / "Orvane";
  fs::path home_ = dir_ / "home";
};

TEST_F(AgentPaths, ResolverTable) {
  struct Case {
    const char* text;
    bool for_write;
    std::expected<AgentPathTarget, AgentPathError> expected;
  };
  const auto error = [](Kind kind, std::string message) { return std::unexpected(AgentPathError{kind, std::move(message)}); };
  // The first row shows the shortcut rules: outer spaces are trimmed, "\" separates, and "Memory"
  // matches in any letter case, while "Notes" keeps its own. A shortcut must be a whole component,
  // so memoryx and config.json are host files under home. "notes..md" is refused although no
  // component is "..", so the test is on the text. Writing under skills needs the voice_assistant
  // folder, in any letter case; reading does not.
  const std::vector<Case> cases{
      {"  Memory\\Notes\\a.md  ", false, ok(MemoryFileTarget{data_ / "memory" / "Notes" / "a.md"})},
      {"memory", false, ok(MemoryFileTarget{data_ / "memory" / "."})},
      {"memory/", true, ok(MemoryFileTarget{data_ / "memory" / "."})},
      {"memoryx/a.md", false, ok(HostFileTarget{home_ / "memoryx/a.md"})},
      {"notes..md", false, error(Kind::traversal, "Path traversal (..) not allowed")},
      {std::string_view("a\0b", 3).data(), false, ok(HostFileTarget{home_ / "a"})},  // C string ends at the NUL
      {"CONFIG", false, ok(ConfigTarget{})},
      {"config", true, ok(ConfigTarget{})},
      {"config.json", false, ok(HostFileTarget{home_ / "config.json"})},
      {"notification", false, error(Kind::unknown, "notification is write-only")},
      {"notification", true, ok(NotificationTarget{})},
      {"status", true, error(Kind::read_only, "status is read-only")},
      {"Screenshot", true, error(Kind::read_only, "Cannot write to screenshot")},
      {"devices", false, ok(DevicesTarget{})},
      {"builtin://", false, error(Kind::unknown, "builtin:// scheme requires a skill name")},
      {"builtin:// a/b", false, error(Kind::traversal, "builtin:// skill name must not contain path separators: a/b")},
      {"BUILTIN:// 打开网站 ", false, ok(BuiltinSkillTarget{"打开网站"})},
      {"builtin://x", true, error(Kind::read_only, "builtin:// is read-only")},
      {"HTTPS://Example.com/A", false, ok(UrlTarget{"HTTPS://Example.com/A"})},
      {"http://x", true, error(Kind::read_only, "Cannot write to URLs")},
      {"skills/voice_assistant/foo/SKILL.md", true, ok(SkillFileTarget{data_ / "skills" / "voice_assistant/foo/SKILL.md"})},
      {"skills/Voice_Assistant", true, ok(SkillFileTarget{data_ / "skills" / "Voice_Assistant"})},
      {"skills/voice_input/foo/SKILL.md", true,
       error(Kind::read_only, "Only skills/voice_assistant/* is writable for the agent: " +
                                  (data_ / "skills" / "voice_input/foo/SKILL.md").string())},
      {"skills", true, error(Kind::read_only, "Only skills/voice_assistant/* is writable for the agent: " + (data_ / "skills" / ".").string())},
      {"skills/voice_input/foo/SKILL.md", false, ok(SkillFileTarget{data_ / "skills" / "voice_input/foo/SKILL.md"})},
      {"~", false, ok(HostFileTarget{home_})},
      {"~\\Desktop\\a.txt", false, ok(HostFileTarget{home_ / "Desktop" / "a.txt"})},
      {"", false, ok(HostFileTarget{home_})},
      {"a\\b.txt", false, ok(HostFileTarget{home_ / "a\\b.txt"})},  // "\" is a name character outside the shortcuts
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.text, c.for_write), c.expected) << c.text << " write=" << c.for_write;
  // The explicit length carries the null byte into the resolver. The table cannot do this, as its
  // text is a C string and ends at "a".
  EXPECT_EQ(resolve(std::string_view("a\0b", 3)), error(Kind::traversal, "Path contains null byte"));
  // A relative path is placed under home, so without a home it cannot be resolved.
  EXPECT_EQ(resolve_agent_tool_path("a.txt", data_, false, std::nullopt), error(Kind::unknown, "home dir unavailable"));
  EXPECT_EQ(fmt_agent_path_error({Kind::read_only, "status is read-only"}), "Cannot write to read-only path: status is read-only");
}

TEST_F(AgentPaths, LocationsByComponentsAndByLinks) {
  // Absolute paths: exact components, so another letter case is another folder.
  EXPECT_EQ(resolve((data_ / "memory" / "a.md").string()), ok(MemoryFileTarget{data_ / "memory" / "a.md"}));
  // Differs from the shortcut words in the table, where letter case is ignored.
  EXPECT_EQ(resolve((data_ / "MEMORY" / "a.md").string()), ok(HostFileTarget{data_ / "MEMORY" / "a.md"}));
  // A host path that reaches memory/ or skills/ through a link is what it reaches.
  fs::create_directory_symlink(data_ / "memory" / "knowledge", home_ / "x");
  // The file does not exist yet. The link is still followed, and the result names the real place
  // under memory.
  EXPECT_EQ(resolve("~/x/a.md", true), ok(MemoryFileTarget{data_ / "memory" / "knowledge" / "a.md"}));
  // Here the folder is missing too: the part that exists is resolved through the link and
  // "new/b.md" is appended.
  EXPECT_EQ(resolve("~/x/new/b.md"), ok(MemoryFileTarget{data_ / "memory" / "knowledge" / "new" / "b.md"}));
  fs::create_directory_symlink(data_ / "skills", home_ / "s");
  // The write rule applies to the place the link leads to, and the message names that place rather
  // than the path as typed.
  EXPECT_EQ(resolve("~/s/voice_input/a/SKILL.md", true),
            std::unexpected(AgentPathError{Kind::read_only, "Only skills/voice_assistant/* is writable for the agent: " +
                                                                (data_ / "skills" / "voice_input/a/SKILL.md").string()}));
}

TEST(AgentPathsHome, FallsBackToThePasswordDatabase) {
  const char* saved = std::getenv("HOME");
  // Copied at once, because the pointer from getenv may stop being valid when the environment
  // changes. Afterwards saved only tells whether HOME was set at all.
  const std::string kept = saved ? saved : "";
  ::setenv("HOME", "/tmp/somewhere", 1);
  // The folder is not created here, so the value of HOME is expected back as it stands.
  EXPECT_EQ(core::home_dir(), fs::path("/tmp/somewhere"));
  ::unsetenv("HOME");
  const auto fallback = core::home_dir();
  // Restored before the first fatal assertion, so a failure cannot leave the process without HOME
  // for later tests. If it was unset at the start, it stays unset.
  if (saved) ::setenv("HOME", kept.c_str(), 1);
  ASSERT_TRUE(fallback);
  // The actual folder depends on the machine's account, so only its form can be checked.
  EXPECT_TRUE(fallback->is_absolute());
}

TEST_F(AgentPaths, Guards) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // checks run.
  std::ofstream(data_ / "transcriptions.json") << "{}";
  // The name matches in any letter case. The checks below reach the same file through ".." and
  // through a link to the data folder.
  EXPECT_TRUE(is_transcription_store_path(data_ / "TRANSCRIPTIONS.JSON", data_));
  EXPECT_TRUE(is_transcription_store_path(data_ / "memory" / ".." / "transcriptions.json", data_));
  fs::create_directory_symlink(data_, dir_ / "alias");
  EXPECT_TRUE(is_transcription_store_path(dir_ / "alias" / "Transcriptions.json", data_));
  // Only the file directly in the data folder is the store; the same name deeper down is an
  // ordinary file.
  EXPECT_FALSE(is_transcription_store_path(data_ / "memory" / "transcriptions.json", data_));
  EXPECT_TRUE(is_config_store_path(data_ / "Config.JSON", data_));
  EXPECT_FALSE(is_config_store_path(data_ / "memory" / "config.json", data_));

  // Assets under knowledge and dot folders such as .legacy are singled out, in any letter case. An
  // ordinary note, the memory folder itself and a path outside memory are not.
  EXPECT_TRUE(classify_memory_write_target(data_ / "memory" / "knowledge" / "assets" / "a.png", data_));
  EXPECT_TRUE(classify_memory_write_target(data_ / "Memory" / "Knowledge" / ".Assets" / "a.png", data_));
  EXPECT_TRUE(classify_memory_write_target(data_ / "memory" / ".legacy" / "a.md", data_));
  EXPECT_FALSE(classify_memory_write_target(data_ / "memory" / "knowledge" / "note.md", data_));
  EXPECT_FALSE(classify_memory_write_target(data_ / "memory" / ".", data_));
  EXPECT_FALSE(classify_memory_write_target(home_ / ".bashrc", data_));

  const fs::path area = data_ / "skills" / "voice_assistant";
  // Returns the name of the skill's folder. The file name is accepted in any letter case.
  EXPECT_EQ(validate_skill_write_path(area / "foo" / "skill.md", data_), "foo");
  // Segments are counted below voice_assistant and exactly two are needed: foo/scripts/a.sh has
  // three, and SKILL.md alone has one. The count is checked before the file name, since a.sh is
  // wrong as well but the error speaks of the count.
  EXPECT_EQ(validate_skill_write_path(area / "foo" / "scripts" / "a.sh", data_).error(),
            "Path must be exactly skills/voice_assistant/<dir>/SKILL.md (bundled resources like scripts/ are not supported yet). Got 3 segment(s).");
  EXPECT_EQ(validate_skill_write_path(area / "SKILL.md", data_).error(),
            "Path must be exactly skills/voice_assistant/<dir>/SKILL.md (bundled resources like scripts/ are not supported yet). Got 1 segment(s).");
  // Two segments, so the count passes and the file name is what is refused.
  EXPECT_EQ(validate_skill_write_path(area / "foo" / "README.md", data_).error(), "Last path segment must be 'SKILL.md'. Got: README.md");
  EXPECT_EQ(validate_skill_write_path(data_ / "skills" / "voice_input" / "a" / "SKILL.md", data_).error(),
            "Path must be under skills/voice_assistant/");

  fs::create_directories(data_ / "tmp" / "assistant-shell");
  // None of the folders below the workspace exist, so a path can be judged before anything is
  // created there.
  EXPECT_TRUE(is_in_assistant_shell_workspace(data_ / "tmp" / "assistant-shell" / "not" / "yet" / "a.txt", data_));
  EXPECT_FALSE(is_in_assistant_shell_workspace(data_ / "tmp" / "other.txt", data_));
}

TEST(HostPathWords, CommandsThatNameAFileOrFolder) {
  for (const char* command : {"把桌面上的报告发给我", "list the files here", "open my_file.txt", "看看 Downloads 目录"}) {
    EXPECT_TRUE(command_mentions_host_path(command)) << command;
  }
  // The near misses: "download" is not the folder Downloads, and "filed" and "paths" only contain
  // a telling word. An empty command mentions nothing.
  for (const char* command : {"download the update", "filed it yesterday", "paths are fine", "今天天气怎么样", ""}) {
    EXPECT_FALSE(command_mentions_host_path(command)) << command;
  }
}

TEST(SkillLinks, EnabledUserSkillsAndBuiltinLinks) {
  using skills::SkillEntry;
  using skills::SkillScope;
  using skills::SkillSource;
  const auto skill = [](std::string name, SkillSource source, bool enabled, SkillScope scope = SkillScope::voice_assistant) {
    SkillEntry entry;
    entry.name = std::move(name);
    entry.source = source;
    entry.enabled = enabled;
    entry.scope = scope;
    return entry;
  };
  // Apart from "mine", each entry fails some check below for its own reason: switched off, builtin
  // rather than user, or meant for voice input.
  const std::vector<SkillEntry> skills{skill("mine", SkillSource::user, true), skill("off", SkillSource::user, false),
                                       skill("打开网站", SkillSource::builtin, true), skill("zov", SkillSource::builtin, true),
                                       skill("typing", SkillSource::user, true, SkillScope::voice_input)};
  EXPECT_TRUE(is_enabled_user_assistant_skill_path("skills/voice_assistant/mine/SKILL.md", skills));
  // The skill's folder is enough; the file name may be left out.
  EXPECT_TRUE(is_enabled_user_assistant_skill_path("skills/voice_assistant/mine", skills));
  // Stricter than the resolver: letter case and forward slashes must match exactly.
  EXPECT_FALSE(is_enabled_user_assistant_skill_path("Skills/voice_assistant/mine/SKILL.md", skills));
  EXPECT_FALSE(is_enabled_user_assistant_skill_path("skills\\voice_assistant\\mine\\SKILL.md", skills));
  // Enabled, but builtin, and this check is for user skills only.
  EXPECT_FALSE(is_enabled_user_assistant_skill_path("skills/voice_assistant/打开网站/SKILL.md", skills));
  EXPECT_FALSE(is_enabled_user_assistant_skill_path("skills/voice_assistant/off/SKILL.md", skills));

  // A link may have spaces around it, and a builtin skill is reached by its name.
  EXPECT_TRUE(is_usable_skill_link("  builtin://打开网站 ", skills));
  EXPECT_TRUE(is_usable_skill_link("skills/voice_assistant/mine/SKILL.md", skills));
  // This entry has the same source, state and scope as the builtin skill accepted above, so being
  // enabled in the list is not enough for a builtin link.
  EXPECT_FALSE(is_usable_skill_link("builtin://zov", skills));
  EXPECT_FALSE(is_usable_skill_link("skills/voice_assistant/off/SKILL.md", skills));
  EXPECT_FALSE(is_usable_skill_link("skills/voice_assistant/Mine/SKILL.md", skills));
  // Enabled and from the user, but its scope is voice input.
  EXPECT_FALSE(is_usable_skill_link("skills/voice_input/typing/SKILL.md", skills));
}

TEST(MemoryPaths, NormalisationAndLedgerEquality) {
  EXPECT_EQ(normalize_path_components("./a/./b/"), fs::path("a/b"));
  // ".." is kept, since removing it together with the folder before it can name another place when
  // that folder is a link.
  EXPECT_EQ(normalize_path_components("a/../b"), fs::path("a/../b"));
  EXPECT_EQ(normalize_path_components("memory\\./style.md"), fs::path("memory/style.md"));
  for (const char* same : {"memory//knowledge/a.md", "memory\\knowledge\\a.md", "memory/knowledge/./a.md", "memory/knowledge/a.md/"}) {
    EXPECT_TRUE(same_memory_path("memory/knowledge/a.md", same)) << same;
    // Paths that compare equal must hash equal, or a hashed container would miss an entry stored
    // under another spelling.
    EXPECT_EQ(MemoryPathHash{}("memory/knowledge/a.md"), MemoryPathHash{}(same)) << same;
  }
  EXPECT_FALSE(same_memory_path("memory/knowledge/a.md", "memory/knowledge/../knowledge/a.md"));
  EXPECT_FALSE(same_memory_path("memory/knowledge/a.md", "Memory/knowledge/a.md"));
  EXPECT_FALSE(same_memory_path("/memory/a.md", "memory/a.md"));
  // A leading "./" counts here, although normalize_path_components drops it, so the two functions
  // cannot stand in for each other.
  EXPECT_FALSE(same_memory_path("./a.md", "a.md"));
  EXPECT_EQ(attachment_kind(KnowledgeAttachmentKind::document), "document");
}

}  // namespace
}  // namespace orvane::agent
