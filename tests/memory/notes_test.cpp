// Knowledge notes: names from titles, unique names, lookups that stay inside
// the memory folder, and the note operations with their guards.
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/note_naming.h"
#include "memory/storage/note_operations.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using Notes = MemoryFolder;

// Checks how titles become file names, how ids lead back to files, and how notes are created,
// written, deleted and renamed. The operations take no folder, so they reach the temporary one
// through the override held by the fixture. Each returned document carries a revision, which a
// later call can pass back as its guard against outdated edits. Most expectations therefore come
// in pairs, the returned value and the file on disk, and the steps within a test build on each
// other.
TEST(NoteNaming, StemsFromTitles) {
  // 104 characters, cut to 100: the 99 letters and the space after them. The trailing space
  // survives because trimming comes before the cut.
  const std::string long_title = std::string(99, 'x') + " tail";
  // Tabs and line breaks turn into spaces, and each forbidden character into its own underscore,
  // so `<`, `>` and `?` give three. Leading dots go, and a title with nothing left becomes
  // `untitled`. The names index, preference and memory get a suffix whatever their case, but style
  // and user do not.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "untitled"},
      {"  \t ", "untitled"},
      {"...", "untitled"},
      {".env", "env"},
      {"  周报: 2024/05  ", "周报_ 2024_05"},
      {"a<b>?", "a_b__"},
      {"a\tb\nc", "a b c"},
      {"\tx\n", "x"},
      {"\u3000全角\u00A0", "全角"},
      {long_title, std::string(99, 'x') + " "},
      {std::string(150, 'y'), std::string(100, 'y')},
      {"INDEX", "INDEX (note)"},
      {"Preference", "Preference (note)"},
      {"Memory", "Memory (note)"},
      {"style", "style"},
      {"user", "user"},
      {"index2", "index2"},
  };
  for (const auto& [title, stem] : rows) EXPECT_EQ(note_file_stem_from_title(title), stem) << title;
}

TEST_F(Notes, UniqueNamesKeepANotesOwnFileAndGiveUpAfterTwenty) {
  fs::create_directories(knowledge());
  EXPECT_EQ(unique_note_file_name(knowledge(), "plan", std::nullopt).value(), "plan.md");
  put(knowledge() / "plan.md", "x");
  EXPECT_EQ(unique_note_file_name(knowledge(), "plan", std::nullopt).value(), "plan 2.md");
  // The third argument is the file the note already has; it does not count as taken, so saving a
  // note under its own title does not number it.
  EXPECT_EQ(unique_note_file_name(knowledge(), "plan", knowledge() / "plan.md").value(), "plan.md");
  // Together with `plan.md` these are twenty names, which uses up all the attempts.
  for (int n = 2; n <= 20; ++n) put(knowledge() / ("plan " + std::to_string(n) + ".md"), "x");
  EXPECT_EQ(unique_note_file_name(knowledge(), "plan", std::nullopt).error(),
            "Cannot find a unique filename for 'plan' after 20 attempts");
}

TEST_F(Notes, IdsFindTheirFileAndNeverLeaveTheMemoryFolder) {
  put(knowledge() / "plan.md", "k");
  put(knowledge() / "projects" / "road.md", "r");
  put(memory() / "notes" / "old.md", "n");
  put(memory() / "loose.md", "m");
  // A core file beside the notes: it exists, but a note lookup must not return it.
  put(memory() / "user.md", "core");
  put(base / "outside.md", "secret");
  // Both links lead to a file that exists, so a lookup that followed them would succeed.
  fs::create_symlink(base / "outside.md", knowledge() / "leak.md");
  fs::create_symlink(base.path(), knowledge() / "out");

  // Spaces, the extension and leading folder names are optional, and `./` may be repeated.
  for (const char* id : {"plan", "plan.md", " plan ", "./plan", "knowledge/plan.md", "memory/knowledge/plan",
                         "././knowledge/plan"}) {
    auto found = resolve_note_path(id);
    ASSERT_TRUE(found) << id << ": " << found.error();
    EXPECT_EQ(*found, knowledge() / "plan.md") << id;
  }
  EXPECT_EQ(resolve_note_path("knowledge/projects/road").value(), knowledge() / "projects" / "road.md");
  EXPECT_EQ(resolve_note_path("notes/old").value(), memory() / "notes" / "old.md");
  // A bare name is also looked for in the legacy `notes` folder when the knowledge folder has no
  // such file.
  EXPECT_EQ(resolve_note_path("old").value(), memory() / "notes" / "old.md");
  EXPECT_EQ(resolve_note_path("memory/loose").value(), memory() / "loose.md");
  // A named folder limits the search, so `notes/plan` does not fall back to the knowledge folder.
  // Every refusal reads as not found and repeats the id as given, without telling an escaping path
  // from a missing note.
  for (const std::string& id : std::vector<std::string>{"notes/plan", "plan.MD", "memory/user", "knowledge/../../outside", "leak", "out/outside",
                               (base / "outside").string()}) {
    EXPECT_EQ(resolve_note_path(id).error(), "Note '" + id + "' not found") << id;
  }
}

TEST(NoteNaming, NoteFilesAndBuiltInNotes) {
  // The place decides, not the name: `user.md` is a note inside the knowledge folder but a core
  // file directly under `memory`.
  for (const char* path : {"memory/knowledge/a.md", "memory/notes/a.md", "memory/knowledge/user.md", "a.b.md"})
    EXPECT_TRUE(is_knowledge_note_path(path)) << path;
  // A dot name anywhere in the path rules it out, and the extension must be exactly `.md`.
  for (const char* path : {"memory/user.md", "memory/.orvane/a.md", ".git/x.md", "memory/knowledge/.h.md",
                           "memory/knowledge/a.MD", "memory/knowledge/a", "memory/knowledge/a.txt"})
    EXPECT_FALSE(is_knowledge_note_path(path)) << path;
  // The whole title has to match once spaces, folder and extension are gone, so 关于我们, one
  // character longer, is no built-in note.
  EXPECT_EQ(builtin_knowledge_kind(" 关于我 "), BuiltinKnowledgeKind::about_me);
  EXPECT_EQ(builtin_knowledge_kind("关于我.md"), BuiltinKnowledgeKind::about_me);
  EXPECT_EQ(builtin_knowledge_kind("knowledge/常用资料.md"), BuiltinKnowledgeKind::business_faq);
  EXPECT_EQ(builtin_knowledge_kind("关于我们"), std::nullopt);
}

TEST_F(Notes, CreateWriteAndMetadataKeepTheirRules) {
  EXPECT_EQ(create_knowledge_note("").value().meta.id, "untitled");
  // `untitled.md` exists from the line before, and the title follows the numbered file name.
  EXPECT_EQ(create_knowledge_note("").value().meta.title, "untitled 2");
  EXPECT_EQ(create_knowledge_note("Plan").value().meta.id, "Plan");
  auto second = create_knowledge_note_with_content("Plan", "body");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->meta.id, "Plan 2");
  // The stored text gains a final newline.
  EXPECT_EQ(text(knowledge() / "Plan 2.md"), "body\n");

  // The description is trimmed before it is written, and no revision means no conflict check.
  auto described = write_memory_document_checked("Plan", "text", " x ", std::nullopt);
  ASSERT_TRUE(described) << described.error();
  EXPECT_EQ(text(knowledge() / "Plan.md"), "---\ndescription: x\n---\ntext\n");
  auto rewritten = write_note_content("Plan", "new");
  ASSERT_TRUE(rewritten) << rewritten.error();
  EXPECT_EQ(rewritten->meta.description, "x") << "the description stays";
  // A revision that does not match refuses the write.
  EXPECT_EQ(write_memory_document_checked("Plan", "t", std::nullopt, "outdated").error(), "MEMORY_REVISION_CONFLICT");
  // A blank revision is treated like none, which lets this call through without a current one.
  EXPECT_TRUE(write_memory_document_checked("Plan", "t", "  ", " "));
  EXPECT_EQ(text(knowledge() / "Plan.md"), "t\n") << "a blank description removes the block";
  // Refused even though no description is given: core slots are not open to this call at all,
  // whereas `write_note_content` below does accept them.
  EXPECT_EQ(write_memory_document_checked("风格", "t", std::nullopt, std::nullopt).error(),
            "Cannot set frontmatter on core memory slot (风格)");

  ASSERT_TRUE(write_note_content("style", "formal"));
  EXPECT_EQ(text(memory() / "style.md"), "formal\n");
  // The core file answers to its Chinese title as well as to `style`.
  EXPECT_EQ(load_note("风格").value().meta.title, "风格");
  EXPECT_EQ(load_note("user").error(), "Note 'user' not found");
}

TEST_F(Notes, DeleteGuards) {
  ASSERT_TRUE(create_knowledge_note_with_content("关于我", "me"));
  ASSERT_TRUE(create_knowledge_note("Old"));
  EXPECT_EQ(delete_memory_document("style", std::nullopt).error(), "Cannot delete core memory file (style)");
  EXPECT_EQ(delete_memory_document("关于我", std::nullopt).error(), "内置知识不能删除，可以清空正文");
  EXPECT_EQ(delete_memory_document("Old", "outdated").error(), "MEMORY_REVISION_CONFLICT");
  // The refused deletion must leave the file in place.
  EXPECT_TRUE(fs::exists(knowledge() / "Old.md"));
  // A blank revision skips the check here too.
  EXPECT_TRUE(delete_memory_document("Old", " "));
  EXPECT_FALSE(fs::exists(knowledge() / "Old.md"));
  EXPECT_EQ(delete_memory_document("Old", std::nullopt).error(), "Note 'Old' not found");
}

TEST_F(Notes, SnapshotRenamesTheFileAndCarriesTheLearningHistory) {
  auto plan = create_knowledge_note_with_content("Plan", "v1");
  ASSERT_TRUE(plan) << plan.error();
  // The history file is named after the note's id, so a rename has to move it as well or the new
  // id would have no history.
  put(memory() / ".learning" / "knowledge" / "Plan.jsonl", R"({"at":"t1","summary":"s1","episode_id":"e1"})" "\n");
  // Takes the wanted name, which forces the rename on to `Plan B 2`.
  put(knowledge() / "Plan B.md", "another note");

  // The fields are id, title, body, description and the revision the edit was based on.
  auto renamed = save_knowledge_snapshot({"Plan", " Plan B ", "v2", " d ", plan->revision});
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->meta.id, "Plan B 2");
  EXPECT_FALSE(fs::exists(knowledge() / "Plan.md"));
  EXPECT_EQ(text(knowledge() / "Plan B 2.md"), "---\ndescription: d\n---\nv2\n");
  EXPECT_EQ(text(knowledge() / "Plan B.md"), "another note");
  auto history = read_learning_history(config(), LearningHistoryKnowledge{"Plan B 2"});
  ASSERT_TRUE(history) << history.error();
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ((*history)[0].summary, "s1");
  EXPECT_FALSE(fs::exists(memory() / ".learning" / "knowledge" / "Plan.jsonl"));

  // The file of that name is the note's own, so it does not become `Plan B 2 2`. The revision
  // comes from the rename, the last save of this note.
  auto kept = save_knowledge_snapshot({"Plan B 2", "Plan B 2", "v3", std::nullopt, renamed->revision});
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->meta.id, "Plan B 2");
  // Unlike plain writes and deletions, a snapshot takes an empty revision as a conflict.
  EXPECT_EQ(save_knowledge_snapshot({"Plan B 2", "x", "v", std::nullopt, ""}).error(), "MEMORY_REVISION_CONFLICT");
  EXPECT_EQ(save_knowledge_snapshot({"Plan B 2", "x", "v", std::nullopt, "stale"}).error(), "MEMORY_REVISION_CONFLICT");
  // A current revision is passed so that the title is what fails.
  EXPECT_EQ(save_knowledge_snapshot({"Plan B 2", "  ", "v", std::nullopt, kept->revision}).error(),
            "Note title cannot be empty");
  EXPECT_EQ(save_knowledge_snapshot({"style", "x", "v", std::nullopt, "r"}).error(),
            "Cannot save knowledge snapshot for core memory slot (style)");
}

TEST_F(Notes, BuiltInNotesKeepTheirTitle) {
  auto about = create_knowledge_note("关于我");
  ASSERT_TRUE(about) << about.error();
  EXPECT_EQ(save_knowledge_snapshot({"关于我", "关于我们", "x", std::nullopt, about->revision}).error(),
            "内置知识的名称不能修改");
  // The refused save changed nothing, so the first revision still holds, and the trailing space is
  // trimmed before the titles are compared.
  EXPECT_TRUE(save_knowledge_snapshot({"关于我", "关于我 ", "x", std::nullopt, about->revision}));
}

// A rename that cannot take place leaves the note exactly as it was: its old
// name and its old text, not the new text under the old name.
TEST_F(Notes, AFailedRenameLeavesTheNoteAsItWas) {
  auto plan = create_knowledge_note_with_content("Plan", "v1");
  ASSERT_TRUE(plan) << plan.error();
  // Starts as a failure because the result is assigned inside the block and read after it.
  Result<MemoryDocument> failed = fail("not run");
  {
    // Makes the replace step of atomic writes fail for as long as this object lives; the block
    // ends it before the checks.
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::replace, std::errc::permission_denied);
    failed = save_knowledge_snapshot({"Plan", "Renamed", "v2", std::nullopt, plan->revision});
  }
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Failed to rename note: ")) << failed.error();
  EXPECT_EQ(text(knowledge() / "Plan.md"), "v1\n");
  EXPECT_FALSE(fs::exists(knowledge() / "Renamed.md"));
  // Counts the entries of the folder: `Plan.md` alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(knowledge()), fs::directory_iterator()), 1) << "no temporary file";
}

}  // namespace
}  // namespace orvane::memory
