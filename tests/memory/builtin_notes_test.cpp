// The built-in knowledge notes: created from their templates where missing,
// listed with their roles, and never overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "memory/storage/builtin_notes.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/listing.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

using BuiltinNotes = MemoryFolder;

// Two notes are created but one path is returned, that of the first note. The second is therefore
// checked through its text and the listing.
TEST_F(BuiltinNotes, AFreshFolderGetsBothNotesFromTheirTemplatesListedWithTheirRoles) {
  auto seeded = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(seeded) << seeded.error();
  EXPECT_EQ(*seeded, knowledge() / "关于我.md");
  EXPECT_EQ(text(knowledge() / "关于我.md"),
            "---\ndescription: 完善你的身份和背景，让zov更懂你，更好地帮你沟通\n---\n"
            "## 基本信息\n- 姓名：\n- 职业：\n- 我在做什么：\n- 联系方式：\n\n"
            "## 常用沟通\n- 主要沟通对象：\n- 常见沟通场景：\n\n"
            "## 自我介绍\n我通常这样介绍自己：\n");
  const std::string faq = text(knowledge() / "常用资料.md");
  EXPECT_TRUE(faq.starts_with("---\ndescription: 整理客户常问的问题，以及你希望如何回答，让zov回复得更准确、更一致\n---\n"
                              "## 你们的产品或服务是做什么的？\n\n回答：\n\n"))
      << faq;
  EXPECT_TRUE(faq.ends_with("附件：\n将图片或文件拖放或粘贴到这里，zov可在需要时附上。\n")) << faq;

  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> roles;
  for (const auto& summary : *list)
    if (summary.always_load_role) roles.push_back(*summary.always_load_role + "=" + summary.id);
  // Sorting keeps the test independent of the order in which the listing returns the notes.
  std::ranges::sort(roles);
  EXPECT_EQ(roles, (std::vector<std::string>{"about_me=关于我", "business_faq=常用资料"}));
}

// The returned path names the note created in this call, here the second one because the first
// already exists. An existing note keeps its text even without the template's front matter.
TEST_F(BuiltinNotes, AnExistingNoteIsKeptAndOnlyTheMissingOneIsCreated) {
  put(knowledge() / "关于我.md", "- 职业：开发者");
  auto seeded = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(seeded) << seeded.error();
  EXPECT_EQ(*seeded, knowledge() / "常用资料.md");
  EXPECT_EQ(text(knowledge() / "关于我.md"), "- 职业：开发者");

  auto again = seed_builtin_knowledge_notes(config());
  ASSERT_TRUE(again) << again.error();
  // Success with an empty optional means nothing had to be created, which is distinct from an
  // error.
  EXPECT_EQ(*again, std::nullopt) << "nothing was missing";
}

namespace fs = std::filesystem;

// Gives access to the two marker files that record how far the migration got, one for the built-in
// notes and one for the renamed answers note.
struct BuiltinMigration : MemoryFolder {
  std::string marker() const { return text(memory() / ".built_in_knowledge_migration_v1"); }
  std::string name_marker() const { return text(memory() / ".business_faq_name_migration_v2"); }
  // The result is an optional path inside an expected value. An error is reported as a test
  // failure and then flattened to no path, so a caller can compare against a path directly.
  std::optional<fs::path> migrate() {
    auto changed = migrate_builtin_knowledge(config());
    EXPECT_TRUE(changed) << changed.error();
    return changed.value_or(std::nullopt);
  }
  // A note's learning history is located by the note's title, so renaming or archiving a note has
  // to move its history along.
  fs::path history(std::string_view title) const {
    return learning_history_path(config(), LearningHistoryKnowledge{std::string(title)});
  }
  // Every file below the memory folder with its text, markers included.
  std::map<std::string, std::string> tree() const {
    // Keyed by relative path, so two snapshots compare equal only if names and contents both
    // match.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(memory()))
      if (entry.is_regular_file()) files[fs::relative(entry.path(), memory()).string()] = text(entry.path());
    return files;
  }
};

TEST_F(BuiltinMigration, FreshInstallSeedsBothNotesAndCompletesBothMarkers) {
  EXPECT_EQ(migrate(), knowledge() / "关于我.md");
  EXPECT_EQ(marker(), "complete");
  EXPECT_EQ(name_marker(), "complete");
  EXPECT_TRUE(fs::exists(knowledge() / "常用资料.md"));
  // Comparing whole snapshots also catches stray files and rewritten markers, which a check of the
  // two notes would miss.
  const auto after = tree();
  EXPECT_EQ(migrate(), std::nullopt) << "a second start changes nothing";
  EXPECT_EQ(tree(), after);

  // A built-in note deleted while the application was closed comes back.
  fs::remove(knowledge() / "常用资料.md");
  // The completed markers skip the migration stages but not the seeding, which still fills in a
  // missing note.
  EXPECT_EQ(migrate(), knowledge() / "常用资料.md");
  EXPECT_EQ(name_marker(), "complete");
}

// Files are archived under a free title instead of being overwritten. The old "user.md" is handled
// first and takes "[归档] 关于我"; the user's note with the same title then becomes "[归档] 关于我 2".
TEST_F(BuiltinMigration, UserFilesInTheWayAreArchivedWithTheirHistoryNotLost) {
  put(memory() / "user.md", "我是老用户");
  put(knowledge() / "关于我.md", "my own notes");
  put(history("关于我"), R"({"at":"a","summary":"s","episode_id":"e"})" "\n");
  put(knowledge() / "常用资料.md", "my answers");
  // When something was archived, the first archived path is returned rather than that of a freshly
  // seeded note.
  EXPECT_EQ(migrate(), knowledge() / "[归档] 关于我.md");
  EXPECT_EQ(text(knowledge() / "[归档] 关于我.md"), "我是老用户");
  EXPECT_EQ(text(knowledge() / "[归档] 关于我 2.md"), "my own notes");
  EXPECT_EQ(text(knowledge() / "[归档] 常用资料.md"), "my answers");
  EXPECT_FALSE(fs::exists(memory() / "user.md"));
  EXPECT_FALSE(fs::exists(history("关于我")));
  // The history follows its own note to the numbered title, not the text from "user.md" that took
  // the plain one.
  EXPECT_TRUE(fs::exists(history("[归档] 关于我 2")));
  EXPECT_TRUE(text(knowledge() / "关于我.md").starts_with("---\ndescription: 完善你的身份"));
  EXPECT_EQ(marker(), "complete");
}

TEST_F(BuiltinMigration, EarlierTitleTakesTheNewNameOnceAndRetiredNotesFollowTheirRules) {
  // White space around the word is ignored: the marker still counts as complete, which is why the
  // retired note below is left alone.
  put(memory() / ".built_in_knowledge_migration_v1", " complete\n");
  put(knowledge() / "常见问题.md", "old faq");
  put(history("常见问题"), R"({"at":"a","summary":"s","episode_id":"e"})" "\n");
  put(knowledge() / "常用资料.md", "in the way");
  put(knowledge() / "Orvane常见问题.md", "edited by the user");
  // The blocking note must be archived before the rename, or the old answers would replace it.
  EXPECT_EQ(migrate(), knowledge() / "[归档] 常用资料.md");
  EXPECT_EQ(text(knowledge() / "[归档] 常用资料.md"), "in the way");
  EXPECT_EQ(text(knowledge() / "常用资料.md"), "old faq") << "no new note is seeded over it";
  // The renamed note keeps its history, which moves from the earlier title to the new one.
  EXPECT_TRUE(fs::exists(history("常用资料")));
  EXPECT_EQ(name_marker(), "complete");
  EXPECT_TRUE(fs::exists(knowledge() / "Orvane常见问题.md")) << "the retire stage does not run after complete";

  // "prepared": the note in the way was archived already; one that appeared since is archived too.
  fs::remove_all(memory());
  // With the memory folder emptied, the first marker is gone, so the stage that handles the
  // retired note runs this time. "prepared" stands for a run that stopped between archiving and
  // renaming.
  put(memory() / ".business_faq_name_migration_v2", "prepared");
  put(knowledge() / "常见问题.md", "old faq");
  put(knowledge() / "常用资料.md", "appeared since");
  put(knowledge() / "Orvane常见问题.md", "edited by the user");
  migrate();
  EXPECT_EQ(text(knowledge() / "常用资料.md"), "old faq");
  EXPECT_EQ(text(knowledge() / "[归档] 常用资料.md"), "appeared since");
  // Decided: an edited retired built-in note is archived, not deleted.
  EXPECT_FALSE(fs::exists(knowledge() / "Orvane常见问题.md"));
  EXPECT_EQ(text(knowledge() / "[归档] Orvane常见问题.md"), "edited by the user");
  EXPECT_EQ(marker(), "complete");
}

}  // namespace
}  // namespace orvane::memory
