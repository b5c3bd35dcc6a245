// The start-up maintenance over an old installation's memory folder: the tree,
// the markers and the log lines after it, a second run that changes nothing
// and emits nothing, and the clean-ups' own rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/events.h"
#include "log/log.h"
#include "memory/migration/legacy_cleanups.h"
#include "memory/migration/legacy_frontmatter.h"
#include "memory/migration/note_folder_flatten.h"
#include "memory/migration/setup_migrations.h"
#include "memory/migration/startup_maintenance.h"
#include "memory/watcher/memory_events.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;

// Lays out old memory folders, runs the start-up clean-ups over them and compares what is left.
// `run` captures the log around one maintenance run and keeps its start-up lines, `tree` turns the
// folder into a map so that two states compare as values, and the constructor records the change
// events sent on the bus. Later tests call single clean-ups to check their own rules. Marker files
// in the memory folder decide what runs again, so the order of steps within a test matters.
struct Maintenance : MemoryFolder {
  Maintenance() {
    bus.listen(std::string(kMemoryChangedEvent), [this](std::string_view payload) { events.emplace_back(payload); });
  }
  // The Startup lines of one run, in order, debug lines marked as such.
  std::vector<std::string> run(const std::optional<std::string>& preference = {}) {
    // Has to exist before the maintenance starts, or its lines would be missed.
    log::Capture capture;
    startup_maintenance(bus, preference);
    std::vector<std::string> lines;
    for (const log::CapturedLine& line : capture.lines()) {
      // Drops lines with other prefixes, such as the `[Migration]` messages that later tests look
      // up themselves.
      if (!line.message.starts_with("[Startup]")) continue;
      // The mark tells a step that found nothing to do, logged at debug level, from one that
      // changed something.
      lines.push_back((line.level == log::Level::debug ? "debug " : "") + line.message);
    }
    return lines;
  }
  // Every entry below the memory folder: files with their text, links with their target.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> entries;
    // By default this iterator does not descend into linked folders, so nothing outside the memory
    // folder is listed.
    for (auto it = fs::recursive_directory_iterator(memory()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), memory()).string();
      // Links are tested first because `is_regular_file` follows them and would take a link to a
      // file for the file. Plain folders get no entry, so an empty one does not show in the map.
      if (it->is_symlink()) entries[name] = "-> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file()) entries[name] = text(it->path());
    }
    return entries;
  }
  core::EventBus bus;
  std::vector<std::string> events;
};

TEST_F(Maintenance, OldInstallationIsBroughtUpToDateOnceAndLeftAloneAfter) {
  // The marker still lies in the legacy folder, yet it already stops the general front matter
  // strip. That leaves the retired key in `plan.md` to the learning clean-up, which logs it.
  put(memory() / ".orvane" / ".migrated_v3_no_frontmatter", "");
  put(memory() / ".orvane" / "cache.json", "{}");
  put(base.path() / "outside" / "keep.txt", "not ours");
  // Removing the legacy folder must delete this link without emptying the folder it points to.
  fs::create_directory_symlink(base.path() / "outside", memory() / ".orvane" / "linked");
  // Seven here, plus `user.8` and `preference.1` from the earlier store, make the nine relocated
  // backups in the log. Only the five newest of each name are kept, so of the user backups 4 to 8
  // remain.
  for (int n = 1; n <= 7; ++n) put(memory() / ("user." + std::to_string(n) + ".backup.md"), "u" + std::to_string(n));
  // Where an earlier start put backups, inside the Total Recall store; learning's own stay there.
  const fs::path earlier = memory() / ".total-recall" / "agent" / "backups" / "core";
  put(earlier / "user.8.backup.md", "u8");
  put(earlier / "preference.1.backup.md", "p1");
  // Not among the nine: it stays where it is.
  put(earlier / "dictionary.1.backup.md", "d1");
  put(memory() / "preference.md", "  简洁回复\n");
  // An empty style file may be filled by the merge; one with text is kept, as a later test shows.
  put(memory() / "style.md", "");
  put(knowledge() / "常见问题.md", "旧的问答");
  put(knowledge() / "plan.md", "---\ndescription: 计划\nlearning_enabled: true\n---\n内容");
  // The same words as the retired key, but in the body and outside any front matter, so they must
  // stay and the log counts one cleaned note.
  put(knowledge() / "body.md", "learning_enabled: true\n");

  EXPECT_EQ(run("简洁回复，多用短句"),
            (std::vector<std::string>{
                "debug [Startup] No legacy notes needed migration",
                "debug [Startup] No frontmatter needed stripping",
                "[Startup] Cleaned retired learning frontmatter from 1 knowledge note(s)",
                "[Startup] Retired legacy memory/.orvane/ subdir",
                "[Startup] Relocated 9 legacy core backup(s) to .learning/backups/core/",
                "[Startup] Migrated preference memory into style.md",
                "[Startup] Updated built-in knowledge at " + (knowledge() / "常用资料.md").string(),  // the rename came first
            }));
  // One event covers the whole run, however many steps changed files.
  EXPECT_EQ(events, (std::vector<std::string>{"{}"}));
  EXPECT_EQ(text(base.path() / "outside" / "keep.txt"), "not ours") << "a link's target is never entered";

  auto after = tree();
  const std::string backups = ".learning/backups/core/";
  std::string preference_backup;
  // The merge writes its own backup under a name the test cannot predict. It is found by its
  // prefix, and its content tells it from the relocated `p1`.
  for (const auto& [name, content] : after)
    if (name.starts_with(backups + "preference.") && content != "p1") preference_backup = name;
  // Stops here if none was found, because `operator[]` below would insert an empty entry instead
  // of failing.
  ASSERT_FALSE(preference_backup.empty());
  // The backup keeps the old file untrimmed, while `style.md` receives the trimmed text.
  EXPECT_EQ(after[preference_backup], "  简洁回复\n");
  EXPECT_TRUE(after.at("knowledge/关于我.md").starts_with("---\ndescription: 完善你的身份"));
  after.erase(preference_backup);
  after.erase("knowledge/关于我.md");
  // Comparing the whole map also proves what is gone: the legacy folder, `preference.md` and the
  // note's old name 常见问题.
  EXPECT_EQ(after, (std::map<std::string, std::string>{
                       {".migrated_v3_no_frontmatter", ""},
                       {".preference_migrated_to_style_v07", ""},
                       {".built_in_knowledge_migration_v1", "complete"},
                       {".business_faq_name_migration_v2", "complete"},
                       {backups + "user.4.backup.md", "u4"},
                       {backups + "user.5.backup.md", "u5"},
                       {backups + "user.6.backup.md", "u6"},
                       {backups + "user.7.backup.md", "u7"},
                       {backups + "user.8.backup.md", "u8"},
                       {backups + "preference.1.backup.md", "p1"},
                       {".total-recall/agent/backups/core/dictionary.1.backup.md", "d1"},
                       {"style.md", "简洁回复\n"},  // the configured text holds the file's
                       {"knowledge/常用资料.md", "旧的问答"},
                       {"knowledge/plan.md", "---\ndescription: 计划\n---\n内容"},
                       {"knowledge/body.md", "learning_enabled: true\n"},
                   }));

  // Read again from disk, because `after` has lost two entries.
  const auto settled = tree();
  events.clear();
  // Every step now reports at debug level that it had nothing to do.
  EXPECT_EQ(run("简洁回复，多用短句"), (std::vector<std::string>{
                                       "debug [Startup] No legacy notes needed migration",
                                       "debug [Startup] No frontmatter needed stripping",
                                       "debug [Startup] No retired knowledge-note learning frontmatter to clean",
                                       "debug [Startup] No .orvane/ subdir to retire",
                                       "debug [Startup] No legacy core backups to relocate",
                                       "debug [Startup] preference memory retirement skipped",
                                       "debug [Startup] Default knowledge templates seed skipped",
                                   }));
  EXPECT_EQ(tree(), settled);
  EXPECT_TRUE(events.empty());
}

// The start as the application runs it: the setup thread's migrations, then
// the maintenance. The legacy notes must reach the knowledge folder before the
// built-in notes are seeded, or the templates take their names.
TEST_F(Maintenance, StartOnALegacyTreeGivesTheUsersNotesTheBuiltInNames) {
  // Goes through two renames: into the knowledge folder under its own name, then to 常用资料.
  put(memory() / "notes" / "常见问题.md", "## 价格？\n回答：每月 10 元");
  // Has the name of a built-in note but the user's text, so it ends up archived while the template
  // takes the name.
  put(memory() / "关于我.md", "我是销售");
  const std::string history = R"({"at":"2026-01-01T00:00:00Z","summary":"学到价格","episode_id":"e1"})" "\n";
  put(memory() / ".learning" / "knowledge" / "常见问题.jsonl", history);
  put(memory() / ".learning" / "knowledge" / "关于我.jsonl", history);

  // Moves the notes before `run` starts.
  run_setup_memory_migrations();
  const auto lines = run();
  // Fatal, because `front` and `back` need a non-empty list.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines.front(), "[Startup] Migrated 2 legacy note(s) to title-based filenames");
  EXPECT_EQ(lines.back(), "[Startup] Updated built-in knowledge at " + (knowledge() / "[归档] 关于我.md").string());
  EXPECT_EQ(events, (std::vector<std::string>{"{}"}));

  auto after = tree();
  EXPECT_TRUE(after.at("knowledge/关于我.md").starts_with("---\ndescription: 完善你的身份"));
  // A name with `(from memory)` would mean that the template was already there when the user's
  // note arrived.
  for (const char* gone : {"notes", "关于我.md", "knowledge/关于我 (from memory).md", "knowledge/常见问题.md"})
    EXPECT_FALSE(fs::exists(memory() / gone)) << gone;
  EXPECT_EQ(after.at("knowledge/常用资料.md"), "## 价格？\n回答：每月 10 元") << "the voice assistant reads this name";
  EXPECT_EQ(after.at("knowledge/[归档] 关于我.md"), "我是销售");
  // Each history follows its note through the renames and ends under the note's last name.
  EXPECT_EQ(after.at(".learning/knowledge/常用资料.jsonl"), history);
  EXPECT_EQ(after.at(".learning/knowledge/[归档] 关于我.jsonl"), history);
  EXPECT_EQ(after.count(".learning/knowledge/常见问题.jsonl"), 0u);
}

TEST_F(Maintenance, FrontMatterIsStrippedOnceFromCoreFilesAndReducedToTheDescriptionInNotes) {
  // The blank line after the block goes with it, and the text gains a final newline.
  put(memory() / "style.md", "---\ntitle: Style\n---\n\nWrite briefly.");
  // Nothing but front matter, so an empty file remains, and it still counts as stripped.
  put(memory() / "user.md", "---\ntitle: Me\n---\n");
  // Without a closing delimiter the end of the block is unknown, so the file is left alone and the
  // failure is logged.
  put(memory() / "dictionary.md", "---\nnever closed");
  put(knowledge() / "a.md", "---\ndescription: 描述\ntags: [x]\n---\n正文\n");
  // With no description to keep, the whole block goes; `a.md` keeps a block with that one key.
  put(knowledge() / "b.md", "---\ntags: [x]\n---\n正文\n");
  put(knowledge() / "c.md", "\xEF\xBB\xBF---\ntags: [x]\n---\n正文\n");
  log::Capture capture;
  // `style.md`, `user.md`, `a.md` and `b.md`.
  EXPECT_EQ(strip_legacy_frontmatter(), 4u);
  EXPECT_EQ(text(memory() / "style.md"), "Write briefly.\n");
  EXPECT_EQ(text(memory() / "user.md"), "");
  EXPECT_EQ(text(memory() / "dictionary.md"), "---\nnever closed");
  EXPECT_EQ(text(knowledge() / "a.md"), "---\ndescription: 描述\n---\n正文\n");
  EXPECT_EQ(text(knowledge() / "b.md"), "正文\n");
  EXPECT_EQ(text(knowledge() / "c.md"), "\xEF\xBB\xBF---\ntags: [x]\n---\n正文\n") << "a byte-order mark is no white space";
  const auto messages = capture.messages();
  EXPECT_NE(std::ranges::find(messages, "[Migration] strip_frontmatter failed for " +
                                            (memory() / "dictionary.md").string() + ": frontmatter delimiter not closed"),
            messages.end());
  // The marker is written even though one file failed, so `dictionary.md` is not tried again.
  EXPECT_TRUE(fs::exists(memory() / ".migrated_v3_no_frontmatter"));
  put(memory() / "style.md", "---\ntitle: again\n---\nx");
  EXPECT_EQ(strip_legacy_frontmatter(), 0u) << "once per installation";
  EXPECT_EQ(text(memory() / "style.md"), "---\ntitle: again\n---\nx");
}

TEST_F(Maintenance, LegacyNotesMoveIntoTheKnowledgeFolderUnderTitleNames) {
  // Its name and the first alternative, `a (from notes)`, are both taken below, so it moves to `a
  // (from notes) 2.md`.
  put(memory() / "notes" / "a.md", "from notes");
  put(knowledge() / "a.md", "already here");
  put(knowledge() / "a (from notes).md", "taken too");
  // Eight hexadecimal digits, in either case, make a legacy name. The new name comes from the
  // title, without its quotes.
  put(memory() / "notes" / "note_1234ABCD.md", "---\nid: 1\ntitle: 'Weekly plan'\n---\nbody");
  // Only seven digits, so it moves under the name it has.
  put(memory() / "notes" / "note_123abcd.md", "not a legacy name");
  put(memory() / "ideas.md", "loose");
  put(memory() / "style.md", "core");
  // A legacy name with an empty title falls back to its digits and becomes `00000000.md`.
  put(knowledge() / "note_00000000.md", "---\ntitle:\n---\n");
  // Two renames, to `Weekly plan` and `00000000`, and four moves, of `a`, `Weekly plan`,
  // `note_123abcd` and `ideas`.
  EXPECT_EQ(flatten_legacy_notes_dir(), 6u) << "Weekly plan is renamed, then moved";
  EXPECT_EQ(text(knowledge() / "a (from notes) 2.md"), "from notes");
  EXPECT_EQ(text(knowledge() / "a.md"), "already here");
  EXPECT_TRUE(fs::exists(knowledge() / "Weekly plan.md"));
  EXPECT_TRUE(fs::exists(knowledge() / "note_123abcd.md"));
  EXPECT_EQ(text(knowledge() / "ideas.md"), "loose");
  EXPECT_TRUE(fs::exists(knowledge() / "00000000.md"));
  EXPECT_EQ(text(memory() / "style.md"), "core");
  EXPECT_FALSE(fs::exists(memory() / "notes")) << "the emptied legacy folder goes";
  EXPECT_EQ(flatten_legacy_notes_dir(), 0u) << "a second start finds nothing";

  // A legacy folder that is a link to elsewhere is left as it is.
  put(base.path() / "outside" / "note_1234abcd.md", "theirs");
  // The name is free because the first pass removed the emptied folder.
  fs::create_directory_symlink(base.path() / "outside", memory() / "notes");
  EXPECT_EQ(flatten_legacy_notes_dir(), 0u);
  EXPECT_TRUE(fs::exists(base.path() / "outside" / "note_1234abcd.md"));
  EXPECT_TRUE(fs::is_symlink(memory() / "notes"));
}

TEST_F(Maintenance, LegacyFolderThatIsItselfALinkIsRemovedAsALink) {
  put(base.path() / "outside" / "keep.txt", "not ours");
  fs::create_directories(memory());
  fs::create_directory_symlink(base.path() / "outside", memory() / ".orvane");
  auto retired = retire_legacy_memory_subdir();
  ASSERT_TRUE(retired) << retired.error();
  // True tells the caller that something was retired, even if it was only a link.
  EXPECT_TRUE(*retired);
  // `fs::exists` on the path alone would follow the link; `symlink_status` looks at the link
  // itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(memory() / ".orvane")));
  EXPECT_EQ(text(base.path() / "outside" / "keep.txt"), "not ours");
}

// Sets or clears a folder's immutable attribute (root on ext4 and the like):
// nothing in it can then be renamed or removed, though it can still be read.
bool set_immutable(const fs::path& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the current attributes first, so that the write below changes one bit and keeps the
  // others.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Needs privilege and a file system that supports the attribute; otherwise the function
    // returns false and the test is skipped.
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

TEST_F(Maintenance, LegacyMarkerThatCannotBeRenamedIsCopiedAndTheLogSaysSo) {
  put(memory() / ".orvane" / ".migrated_v3_no_frontmatter", "");
  // Comes after the marker is written, since an immutable folder takes no new files.
  if (!set_immutable(memory() / ".orvane", true)) GTEST_SKIP() << "no immutable attribute here";
  log::Capture capture;
  auto retired = retire_legacy_memory_subdir();
  // Cleared right after the call and before the checks, so that a fatal failure there does not
  // leave a folder that cannot be deleted.
  ASSERT_TRUE(set_immutable(memory() / ".orvane", false));
  EXPECT_TRUE(fs::exists(memory() / ".migrated_v3_no_frontmatter")) << "the strip never runs twice";
  // Copying the marker saves its meaning, but the call still fails because the folder remains.
  EXPECT_FALSE(retired) << "the legacy folder could not be removed";
  const auto messages = capture.messages();
  // The reason in the message is EPERM, error 1, which Linux gives for a rename out of an
  // immutable folder.
  EXPECT_NE(std::ranges::find(messages, "[Migration] Copied legacy strip-frontmatter marker to root (rename failed: "
                                        "Operation not permitted (os error 1))"),
            messages.end())
      << testing::PrintToString(messages);
}

TEST_F(Maintenance, PreferenceMergeKeepsAWrittenStyleAndStopsAtEitherMarker) {
  put(memory() / "preference.md", "A");
  put(memory() / "style.md", "我的风格");
  // The written style wins over both the old file and the configured text, and the old preference
  // file is removed all the same.
  auto merged = merge_legacy_preference_into_style(std::string("A and more"));
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_TRUE(*merged);
  EXPECT_EQ(text(memory() / "style.md"), "我的风格");
  EXPECT_FALSE(fs::exists(memory() / "preference.md"));

  // Clears the markers of the case before, which would otherwise stop the next merge.
  fs::remove_all(memory());
  // This older marker is enough to stop the merge, and the preference file then stays untouched.
  put(memory() / ".preference_merged_into_user", "");
  put(memory() / "preference.md", "A");
  EXPECT_EQ(merge_legacy_preference_into_style(std::nullopt), false);
  EXPECT_TRUE(fs::exists(memory() / "preference.md"));

  fs::remove_all(memory());
  fs::create_directories(memory());
  EXPECT_EQ(merge_legacy_preference_into_style(std::nullopt), false);
  // Without a marker, a preference file that turns up later can still be merged.
  EXPECT_FALSE(fs::exists(memory() / ".preference_migrated_to_style_v07")) << "nothing to merge writes no marker";
  EXPECT_EQ(relocate_legacy_core_backups(), 0u);
  EXPECT_FALSE(fs::exists(memory() / ".learning")) << "no backups, no backup folder";
}

}  // namespace
}  // namespace orvane::memory
