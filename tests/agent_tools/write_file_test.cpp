// write_file through the registry on a data folder of its own: the argument
// and size rules, the targets it refuses, the core slots and knowledge notes
// behind the run's read revisions, skills, host files in voice and chat runs,
// and one event per memory or skill change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/atomic_file_faults.h"
#include "file_change_fixture.h"
#include "skills/storage/skills_store.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// The expected strings hold either result of a call: a success reads as "ok: " and the tool's
// output, a failure as the bare error text. The context is a parameter because reads and
// permissions belong to a run: a test that overwrites a note must pass the same context to
// read_file and to write.
struct WriteFile : FileChangeTools {
  std::string write(std::string path, std::string content, const std::shared_ptr<ToolContext>& context) {
    return outcome("write_file", {{"path", path}, {"content", content}}, context);
  }
};

TEST_F(WriteFile, DeclarationIsTheFixedText) {
  const ToolDefinition definition = write_file_tool_definition();
  // size() counts bytes, so an edit that makes the description longer or shorter has to change
  // this number too, even if the ending stays.
  EXPECT_EQ(definition.description.size(), 1485u);
  EXPECT_THAT(definition.description, ::testing::EndsWith("use edit_file with the config virtual target instead."));
}

TEST_F(WriteFile, ArgumentsSizeAndRefusedTargets) {
  const auto context = run();
  // A number given as the path is reported as missing, not turned into the text "3".
  EXPECT_EQ(outcome("write_file", {{"path", 3}, {"content", "x"}}, context), "Missing required parameter: path");
  EXPECT_EQ(outcome("write_file", {{"path", "~/a.txt"}}, context), "Missing required parameter: content");
  const std::string limit(kWriteFileMaxContentBytes, 'x');
  // The limit is inclusive: 524288 bytes pass, and the same text with one more x is refused
  // without leaving a file.
  EXPECT_EQ(write("~/big.txt", limit, context), fmt::format("ok: Wrote 524288 bytes to {}", (home() / "big.txt").string()));
  EXPECT_EQ(write("~/bigger.txt", limit + "x", context), "Content too large: 524289 bytes (max 524288 bytes)");
  EXPECT_FALSE(fs::exists(home() / "bigger.txt"));
  EXPECT_EQ(write("status", "x", context), "Cannot write to read-only path: status is read-only");
  EXPECT_EQ(write("config", "x", context), "Use edit_file to modify config fields");
  // Both spellings meet the same refusal, so a retired file cannot come back as a knowledge note.
  for (const char* retired : {"memory/user.md", "memory/knowledge/user.md"}) {
    EXPECT_THAT(write(retired, "x", context), StartsWith("memory/preference.md and memory/user.md have been retired;"));
  }
  EXPECT_EQ(write("~/missing/a.txt", "x", context),
            "Parent directory does not exist for: ~/missing/a.txt. Create the directory first.");
  // The link points to a file that exists, so the refusal comes from the link itself, and the
  // unchanged target shows that the write did not follow it.
  put(home() / "target.txt", "kept");
  fs::create_symlink(home() / "target.txt", home() / "link.txt");
  EXPECT_EQ(write("~/link.txt", "x", context), "Symlink blocked: ~/link.txt. Explain to the user; do not use shell to bypass.");
  EXPECT_EQ(test::read_file(home() / "target.txt"), "kept");
  EXPECT_EQ(events_named("memory-changed") + events_named("skills-changed"), 0) << "host files announce nothing";
}

TEST_F(WriteFile, TheDataFolderStoresAreRefusedInEveryRun) {
  put(config() / "transcriptions.json", "{}");
  put(config() / "config.json", "{}");
  // The command names a file, which opens host files to a voice run, so the refusals below come
  // from the rule on these stores and not from the host file lock.
  const auto voice = voice_run("写入 transcriptions.json 文件");
  EXPECT_THAT(write((config() / "transcriptions.json").string(), "[]", voice), StartsWith("Direct writes to transcriptions.json are blocked."));
  EXPECT_EQ(write((config() / "config.json").string(), "{\"ai\":{}}", voice),
            "Direct writes to config.json are blocked. Use edit_file with the config virtual target.");
  EXPECT_EQ(test::read_file(config() / "config.json"), "{}");
}

TEST_F(WriteFile, CoreSlotsTakeTheBodyAndNeedTheReadRevision) {
  put(config() / "memory" / "style.md", "Old style.\n");
  const auto context = run();
  // The slot has text on disk that this run has not read, so the write is refused. The read_file
  // call below gives the run the revision that the next write is checked against.
  EXPECT_THAT(write("memory/style.md", "x", context), StartsWith("This inlined memory file did not have a complete readable snapshot"));
  ASSERT_TRUE(call("read_file", {{"path", "memory/style.md"}}, context));
  // The front matter is dropped, the count covers only "Be kind." (8 chars), and the newline added
  // on disk is not counted.
  EXPECT_EQ(write("memory/style.md", "---\ndescription: ignored\n---\nBe kind.", context), "ok: Style updated (8 chars)");
  EXPECT_EQ(test::read_file(config() / "memory" / "style.md"), "Be kind.\n");
  EXPECT_EQ(write("memory/style.md", "Be brief.", context), "ok: Style updated (9 chars)") << "the saved revision was recorded";
  EXPECT_EQ(events_named("memory-changed"), 2);
}

TEST_F(WriteFile, ExistingNotesNeedACompleteReadInThisRun) {
  put(knowledge() / "trip.md", "line one\nline two\n");
  const auto context = run();
  const std::string unread = write("memory/knowledge/trip.md", "new", context);
  EXPECT_THAT(unread, StartsWith("Existing knowledge notes must be fully read with read_file in this Agent run"));
  // The note has two lines, so a limit of 1 returns only part of it, and the write fails with the
  // very text given before any read.
  ASSERT_TRUE(call("read_file", {{"path", "memory/knowledge/trip.md"}, {"limit", 1}}, context));
  EXPECT_EQ(write("memory/knowledge/trip.md", "new", context), unread) << "a page is not a complete read";
  ASSERT_TRUE(call("read_file", {{"path", "memory/knowledge/trip.md"}}, context));
  // Unlike a core slot, a note keeps its front matter on disk, though the count leaves it out:
  // "New plan." is 9 chars.
  EXPECT_EQ(write("memory/knowledge/trip.md", "---\ndescription: travel\n---\nNew plan.", context), "ok: Note 'trip' updated (9 chars)");
  EXPECT_EQ(test::read_file(knowledge() / "trip.md"), "---\ndescription: travel\n---\nNew plan.\n");
  // The file now matches no revision this run has seen, so the next write must fail and leave the
  // user's text in place.
  put(knowledge() / "trip.md", "changed by the user");
  EXPECT_EQ(write("memory/knowledge/trip.md", "mine", context),
            "The memory file changed after this Agent read or inlined it. Read the latest content, reapply the requested "
            "change, and retry; do not overwrite the external edit.")
      << test::read_file(knowledge() / "trip.md");
  EXPECT_EQ(test::read_file(knowledge() / "trip.md"), "changed by the user");
  EXPECT_EQ(events_named("memory-changed"), 1);
}

TEST_F(WriteFile, NewNotesAreTitledFromTheirBody) {
  const auto context = run();
  // The heading gives both title and file name. The count covers the whole body: newline 1, "##
  // Plan" 7, newline 1, "steps" 5, so 14.
  EXPECT_EQ(write("memory/knowledge/anything.md", "\n## Plan\nsteps", context), "ok: Created note 'Plan' (14 chars)");
  EXPECT_TRUE(fs::exists(knowledge() / "Plan.md"));
  EXPECT_FALSE(fs::exists(knowledge() / "anything.md")) << "the name comes from the title";
  const std::string sixty(60, 'w');
  // Without a heading the text itself becomes the title, cut to 47 characters and three dots, 50
  // in all, while the count stays at 60.
  EXPECT_EQ(write("memory/knowledge/long.md", sixty, context), fmt::format("ok: Created note '{}...' (60 chars)", std::string(47, 'w')));
  // An empty body leaves only the requested file name to make a title from, with underscores and
  // hyphens turned into spaces.
  EXPECT_EQ(write("memory/knowledge/my_new-note.md", "", context), "ok: Created note 'my new note' (0 chars)");
  EXPECT_THAT(write("memory/knowledge/Plan.md", "again", context), StartsWith("Existing knowledge notes must be fully read"))
      << "a created note is not recorded as read";
  put(config() / "memory" / "style.md", "The user's style.\n");
  // The title equals the name of a core slot, yet the note lands in the knowledge folder, so both
  // files exist side by side.
  EXPECT_EQ(write("memory/knowledge/mine.md", "# style\nmine", context), "ok: Created note 'style' (12 chars)");
  EXPECT_EQ(test::read_file(knowledge() / "style.md"), "# style\nmine\n") << "a note, not the style slot";
  EXPECT_EQ(test::read_file(config() / "memory" / "style.md"), "The user's style.\n");
  // One event for each of the four notes created; the refused write and the file put straight on
  // disk add none.
  EXPECT_EQ(events_named("memory-changed"), 4);
}

TEST_F(WriteFile, SkillsKeepTheirSwitchAndTheirName) {
  const auto context = run();
  const std::string skill = "---\nname: demo\ndescription: says hello\n---\n\nSay hello.";
  EXPECT_EQ(write("skills/voice_assistant/demo/SKILL.md", skill, context),
            "ok: Skill 'demo' created. It is DISABLED by default for safety; tell the user to enable it in the 技能 page "
            "before it takes effect.");
  // Overwriting a skill needs no earlier read_file. The switch keeps its value: false here, and
  // true once the store has turned it on below.
  EXPECT_EQ(write("skills/voice_assistant/demo/SKILL.md", skill + " Twice.", context),
            "ok: Skill 'demo' updated (enabled=false — unchanged).");
  ASSERT_TRUE(skills::set_skill_enabled("demo", skills::SkillScope::voice_assistant, true));
  EXPECT_EQ(write("skills/voice_assistant/demo/SKILL.md", skill, context), "ok: Skill 'demo' updated (enabled=true — unchanged).");
  EXPECT_EQ(write("skills/voice_assistant/other/SKILL.md", skill, context),
            "Frontmatter `name: \"demo\"` must match the directory name \"other\". Either rename the frontmatter `name` "
            "field or change the path to skills/voice_assistant/demo/SKILL.md.");
  EXPECT_THAT(write("skills/voice_assistant/demo/SKILL.md", "no front matter", context),
              StartsWith("SKILL.md must start with YAML frontmatter. Expected shape:\n\n---\nname: demo\n"));
  // Three saves make three events; turning the switch through the store and the two refused writes
  // add none.
  EXPECT_EQ(events_named("skills-changed"), 3);
  EXPECT_EQ(events_named("memory-changed"), 0);
}

TEST_F(WriteFile, ChatHostWritesOutsideTheWorkspaceWaitForApproval) {
  const auto chat = chat_run();
  // The folder has to be made first, since write_file refuses a path whose parent is missing.
  fs::create_directories(config() / "tmp" / "assistant-shell");
  const std::string inside = (config() / "tmp" / "assistant-shell" / "out.txt").string();
  EXPECT_THAT(write(inside, "draft", chat), StartsWith("ok: Wrote 5 bytes to "));
  // The first call only parks the operation in the run's approval store. The test then plays the
  // user: it takes the pending operation, grants it and repeats the same call, which now writes.
  EXPECT_EQ(write("~/report.txt", "draft", chat), kDestructivePending);
  EXPECT_FALSE(fs::exists(home() / "report.txt"));
  auto pending = take_pending_destructive_operation(chat->approval_store);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(grant_destructive_operation(chat->approval_store, *pending));
  EXPECT_THAT(write("~/report.txt", "draft", chat), StartsWith("ok: Wrote 5 bytes to "));
  EXPECT_EQ(test::read_file(home() / "report.txt"), "draft");
}

TEST_F(WriteFile, VoiceRunsWriteHostFilesOnlyWhenTheCommandNamesOne) {
  EXPECT_THAT(write("~/a.txt", "x", voice_run("今天天气怎么样")), StartsWith("Host file access is locked for this run"));
  EXPECT_FALSE(fs::exists(home() / "a.txt"));
  // Speaking of "that file" is enough, no file name is needed. Memory targets stay open even to
  // the weather question below.
  EXPECT_THAT(write("~/a.txt", "x", voice_run("写到那个文件里")), StartsWith("ok: Wrote 1 bytes"));
  EXPECT_THAT(write("memory/knowledge/n.md", "note", voice_run("今天天气怎么样")), StartsWith("ok: Created note"));
}

TEST_F(WriteFile, AHostWriteFailingAtAnyStepLeavesTheOldContent) {
  put(home() / "doc.txt", "the old bytes");
  for (core::AtomicWriteStep step : {core::AtomicWriteStep::create_temp, core::AtomicWriteStep::write,
                                     core::AtomicWriteStep::sync, core::AtomicWriteStep::replace}) {
    // The fault lasts for one pass of the loop, and each write has a fresh run, so one failure
    // cannot carry over into the next.
    core::ScopedAtomicWriteFault fault(step);
    EXPECT_THAT(write("~/doc.txt", "the new bytes, longer", run()), StartsWith("Failed to write file: io error: "));
    EXPECT_EQ(test::read_file(home() / "doc.txt"), "the old bytes");
  }
  EXPECT_THAT(write("~/doc.txt", "the new bytes, longer", run()), StartsWith("ok: Wrote 21 bytes"));
  std::vector<std::string> names;
  // A staged file would stand beside doc.txt, so listing the folder shows leftovers of the four
  // failures and of the success alike. The order of a directory listing is unspecified, hence the
  // unordered match.
  for (const auto& entry : fs::directory_iterator(home())) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("cfg", "doc.txt")) << "no staged sibling survives";
}

TEST_F(WriteFile, NotificationsReachTheFrontEnd) {
  const std::string text(60, 'n');
  // call is used in place of outcome because the preview is checked too. Of the 60 characters the
  // preview keeps 50, while the output and the payload carry them all.
  auto result = call("write_file", {{"path", "notification"}, {"content", text}}, run());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output, "Notification sent: " + text);
  EXPECT_EQ(result->preview, "Notification: " + std::string(50, 'n'));
  ASSERT_EQ(events_named("agent-notification"), 1);
  EXPECT_EQ(delivery->delivered_to("main").back().payload_json, "{\"message\":\"" + text + "\"}");
}

}  // namespace
}  // namespace orvane::agent
