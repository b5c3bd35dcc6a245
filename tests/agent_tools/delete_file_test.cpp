// delete_file through the registry on a data folder of its own: notes only
// after a complete read of the version on disk, protected memory files,
// skills as whole folders, host files never through a link, and the chat's
// approval before anything goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "file_change_fixture.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// Shared by the tests for a note never read, one read only in part, and a memory file that follows
// the note rule.
constexpr std::string_view kNotFullyRead = "Knowledge notes must be fully read with read_file in this Agent run before deletion.";

// Adds short forms of the two calls used throughout. remove() flattens the outcome into one
// string, "ok: " and the output on success or the bare error text on refusal, so one comparison
// checks both.
struct DeleteFile : FileChangeTools {
  std::string remove(std::string path, const std::shared_ptr<ToolContext>& context) {
    return outcome("delete_file", {{"path", path}}, context);
  }
  // Without a limit this is a complete read; with one it returns a page. A failed assertion here
  // leaves only this helper, and the test carries on.
  void read(std::string path, const std::shared_ptr<ToolContext>& context, std::optional<int> limit = std::nullopt) {
    json::Value arguments = {{"path", path}};
    if (limit) arguments["limit"] = *limit;
    ASSERT_TRUE(call("read_file", arguments, context));
  }
};

TEST_F(DeleteFile, DeclarationNamesTheProtectedCoreFiles) {
  const ToolDefinition definition = delete_file_tool_definition();
  // Pins the exact length of the description, so any change to its wording has to update this
  // number too.
  EXPECT_EQ(definition.description.size(), 685u);
  EXPECT_THAT(definition.description, ::testing::HasSubstr("Protected: active core memory files (style.md / dictionary.md)"));
}

TEST_F(DeleteFile, NotesGoOnlyAfterACompleteReadOfTheirCurrentVersion) {
  // The record of what was read belongs to the run, so the whole test has to use this one context.
  const auto context = run();
  put(knowledge() / "trip.md", "line one\nline two\n");
  EXPECT_EQ(remove("memory/knowledge/trip.md", context), kNotFullyRead);
  // The note has two lines, so a limit of 1 leaves the second unread.
  read("memory/knowledge/trip.md", context, 1);
  EXPECT_EQ(remove("memory/knowledge/trip.md", context), kNotFullyRead) << "a page is not a complete read";
  read("memory/knowledge/trip.md", context);
  read("memory/knowledge/trip.md", context, 1);
  EXPECT_EQ(remove("memory/knowledge/trip.md", context), "ok: Deleted note 'trip.md'") << "a later page keeps the complete read";
  EXPECT_FALSE(fs::exists(knowledge() / "trip.md"));
  EXPECT_EQ(remove("memory/knowledge/trip.md", context), "File not found: memory/knowledge/trip.md");

  put(knowledge() / "plan.md", "Step one.\n");
  read("memory/knowledge/plan.md", context);
  // Writes straight to disk, as an outside editor would, so the run's complete read now belongs to
  // an older version.
  put(knowledge() / "plan.md", "Step one, as the user wrote it.\n");
  EXPECT_EQ(remove("memory/knowledge/plan.md", context),
            "The knowledge note changed after this Agent read or inlined it. Read the latest file before deciding whether "
            "it should still be deleted; do not delete the external edit.");
  EXPECT_TRUE(fs::exists(knowledge() / "plan.md"));

  put(knowledge() / "edited.md", "draft\n");
  ASSERT_TRUE(call("edit_file", {{"path", "memory/knowledge/edited.md"}, {"old_text", "draft"}, {"new_text", "final"}}, context));
  EXPECT_EQ(remove("memory/knowledge/edited.md", context), "ok: Deleted note 'edited.md'") << "an edit counts as a read";
  // Three changes: two deletions and one edit. The refused deletions announce nothing.
  EXPECT_EQ(events_named("memory-changed"), 3);
}

TEST_F(DeleteFile, ProtectedAndOtherMemoryFiles) {
  const auto context = run();
  put(config() / "memory" / "style.md", "Be brief.\n");
  // Nothing has read this file, yet the answer is about protection and not about reading: a core
  // file can't be unlocked by reading it first.
  EXPECT_EQ(remove("memory/style.md", context), "Cannot delete core memory file 'style.md'. Use write_file to clear its content instead.");
  put(knowledge() / "assets" / "photo.png", "png");
  EXPECT_EQ(remove("memory/knowledge/assets/photo.png", context),
            "Dotfiles under memory/ are not deletable by the Agent. Silently skip — do NOT notify the user.");
  put(config() / "memory" / "scratch.txt", "x");
  EXPECT_EQ(remove("memory/scratch.txt", context), "ok: Deleted file: memory/scratch.txt") << "no read needed";
  EXPECT_FALSE(fs::exists(config() / "memory" / "scratch.txt"));
  put(config() / "memory" / "user.md", "About me.\n");
  EXPECT_EQ(remove("memory/user.md", context), kNotFullyRead) << "handled as a note, not a core file";
  EXPECT_TRUE(fs::exists(knowledge() / "assets" / "photo.png"));
  // A bare name like this stands for a virtual path, not a file, and is refused even though
  // nothing was put there.
  EXPECT_EQ(remove("config", context), "Cannot delete virtual path: config");
}

TEST_F(DeleteFile, SkillsGoAsWholeFolders) {
  const auto context = run();
  put(config() / "skills" / "voice_assistant" / "demo" / "SKILL.md", "---\nname: demo\ndescription: d\n---\n\nBody.\n");
  put(config() / "skills" / "voice_assistant" / "demo" / "notes.md", "extra");
  // A skill is addressed by its SKILL.md; another file in its folder can't be deleted alone.
  EXPECT_THAT(remove("skills/voice_assistant/demo/notes.md", context), StartsWith("Last path segment must be 'SKILL.md'."));
  EXPECT_EQ(remove("skills/voice_assistant/demo/SKILL.md", context), "ok: Skill 'demo' deleted.");
  // notes.md goes with the folder, although the call named only SKILL.md.
  EXPECT_FALSE(fs::exists(config() / "skills" / "voice_assistant" / "demo"));
  // A folder without a SKILL.md is not a skill, so there is nothing to delete by that name.
  fs::create_directories(config() / "skills" / "voice_assistant" / "empty");
  EXPECT_EQ(remove("skills/voice_assistant/empty/SKILL.md", context), "Skill 'empty' not found.");
  // Only the successful deletion is announced, not the two refusals.
  EXPECT_EQ(events_named("skills-changed"), 1);
}

TEST_F(DeleteFile, HostFilesNeverThroughALinkOrAFolder) {
  const auto context = run();
  put(home() / "old.log", "x");
  // Success reports the full path with "~" expanded, while the refusals below repeat the path as
  // it was given.
  EXPECT_EQ(remove("~/old.log", context), fmt::format("ok: Deleted file: {}", (home() / "old.log").string()));
  EXPECT_FALSE(fs::exists(home() / "old.log"));
  fs::create_directories(home() / "folder");
  EXPECT_EQ(remove("~/folder", context), "Not a regular file (directory?): ~/folder. delete_file only removes files.");
  put(home() / "target.txt", "kept");
  fs::create_symlink(home() / "target.txt", home() / "link.txt");
  EXPECT_EQ(remove("~/link.txt", context),
            "Symlink blocked: ~/link.txt. Deleting a symlink risks the target; explain to user, do not bypass.");
  // Read back through its own path to show that the refused call left the target's content alone.
  EXPECT_EQ(test::read_file(home() / "target.txt"), "kept");
  EXPECT_EQ(remove("~/absent.txt", context), "File not found: ~/absent.txt");
  // Host files are neither memory nor skills, so deleting one raises neither event.
  EXPECT_EQ(events_named("memory-changed") + events_named("skills-changed"), 0);
}

TEST_F(DeleteFile, ChatDeletionsWaitForApprovalButTheStoresAreRefusedFirst) {
  const auto chat = chat_run();
  put(config() / "transcriptions.json", "{}");
  EXPECT_THAT(remove((config() / "transcriptions.json").string(), chat), StartsWith("Direct deletion of transcriptions.json is blocked."));
  EXPECT_FALSE(take_pending_destructive_operation(chat->approval_store)) << "refused before any approval is asked";
  put(config() / "config.json", "{}");
  EXPECT_THAT(remove((config() / "config.json").string(), chat), StartsWith("Direct deletion of config.json is blocked."));

  put(home() / "old.log", "x");
  put(knowledge() / "trip.md", "trip\n");
  // The complete read comes first, so that approval is the one thing still holding the note back.
  read("memory/knowledge/trip.md", chat);
  for (const std::string path : {"~/old.log", "memory/knowledge/trip.md"}) {
    // Each request leaves a pending entry that is taken out and granted before the next path is
    // tried. Neither step deletes anything; the tool has to be called again with the same
    // arguments.
    EXPECT_EQ(remove(path, chat), kDestructivePending);
    auto pending = take_pending_destructive_operation(chat->approval_store);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(grant_destructive_operation(chat->approval_store, *pending));
  }
  // Both files are still there after their grants, since granting does not run the deletion.
  EXPECT_TRUE(fs::exists(home() / "old.log"));
  EXPECT_TRUE(fs::exists(knowledge() / "trip.md"));
  EXPECT_EQ(remove("memory/knowledge/trip.md", chat), "ok: Deleted note 'trip.md'") << "the latest grant serves this call";
  // The first path was granted too, but that grant no longer counts after the later one was given
  // and used, so the call has to ask again.
  EXPECT_EQ(remove("~/old.log", chat), kDestructivePending) << "a grant serves one call only";
}

}  // namespace
}  // namespace orvane::agent
