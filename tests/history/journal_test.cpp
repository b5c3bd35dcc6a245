// The history's journal: changes are appended beside transcriptions.json and
// folded into it; the file keeps its one format; a history that cannot be
// read is never written over.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/runtime/runtime.h"
#include "history/commands.h"
#include "history/deletion.h"
#include "history/journal.h"
#include "history/journal_fold.h"
#include "history/live_store.h"
#include "history/startup_passes.h"
#include "history_fixture.h"
#include "json/read_write.h"

namespace orvane::history {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;
using testing::HistoryTest;

// Appends go through the public entry point, and `put_line` rebuilds the line each should leave,
// so journals can be compared byte for byte.
class HistoryJournal : public HistoryTest {
 protected:
  fs::path journal_path() const { return config_dir() / "transcriptions.journal"; }

  static std::vector<std::string> ids(const TranscriptionStore& store) {
    std::vector<std::string> out;
    for (const auto& r : store.records) out.push_back(r.id);
    return out;
  }

  // The request carries no id; a test learns it from the saved record returned here. The audio is
  // 44 + 2 * 4 = 52 bytes. A failed append marks the test failed and returns a blank record.
  TranscriptionRecord append(std::string text) {
    TranscriptionSaveRequest request;
    request.text = std::move(text);
    request.audio = testing::wav_of(4);
    auto saved = append_transcription_record(config_dir(), std::move(request));
    EXPECT_TRUE(saved) << saved.error();
    return saved.value_or(TranscriptionRecord{});
  }

  static std::string put_line(const TranscriptionRecord& r) { return "P " + write_record_compact(r) + "\n"; }
};

TEST_F(HistoryJournal, AppendJournalsTheRecordAndLeavesTheFileAsItWas) {
  // The file must exist beforehand: with none, the first append writes the file itself and no
  // journal.
  write_store({"1.0", {record("old")}});
  const std::string before = test::read_file(store_path());
  const auto saved = append("new words");
  EXPECT_EQ(test::read_file(store_path()), before);
  EXPECT_EQ(test::read_file(journal_path()), std::string(kJournalHeader) + put_line(saved));
  EXPECT_THAT(ids(stored()), ElementsAre(saved.id, "old"));

  // Read cold from a copy of the folder, as the next start reads it.
  test::TempDir other;
  // The copy takes file and journal together, and the parser finds the second beside whatever path
  // it is given.
  fs::copy(config_dir(), other.path(), fs::copy_options::recursive);
  auto replayed = parse_transcription_store(other / "transcriptions.json");
  ASSERT_TRUE(replayed) << replayed.error();
  EXPECT_EQ(*replayed, stored());
}

TEST_F(HistoryJournal, ReplayAppliesEachChangeOverTheFile) {
  auto a = record("a");
  auto b = record("b");
  auto c = record("c");
  auto a_edited = a;
  a_edited.text = "edited";
  const std::string header(kJournalHeader);
  struct Case {
    const char* name;
    std::vector<TranscriptionRecord> file;
    std::string journal;
    std::vector<std::string> expected;
  };
  // Changes run in journal order over the file's records. A put with an unknown id goes to the
  // front, one with a known id keeps its place, and a delete without a match does nothing. So
  // replaying a journal already folded does no harm: with the file at c, a, putting c replaces it
  // where it stands and deleting b finds nothing, leaving c, a. That covers a stop between writing
  // the file and removing the journal.
  const Case cases[] = {
      {"a new record goes first", {b, a}, header + put_line(c), {"c", "b", "a"}},
      {"a stored record is replaced where it stands", {b, a}, header + put_line(a_edited), {"b", "a"}},
      {"delete", {b, a}, header + "D \"b\"\n", {"a"}},
      {"delete of an absent id", {b, a}, header + "D \"zz\"\n", {"b", "a"}},
      {"clear, then a new record", {b, a}, header + "C\n" + put_line(c), {"c"}},
      {"a torn last line was never acknowledged", {b, a}, header + put_line(c) + "P {\"id\":\"d\",\"te", {"c", "b", "a"}},
      {"a header cut short holds nothing", {b, a}, header.substr(0, 5), {"b", "a"}},
      {"a journal left beside its own rewrite", {c, a}, header + put_line(c) + "D \"b\"\n", {"c", "a"}},
      {"the file was removed: its journal went with it", {}, header + put_line(a), {}},
  };
  for (const auto& c : cases) {
    // `write_store` removes any journal, so it has to come before this case's journal is written.
    write_store({"1.0", c.file});
    // An empty list stands for a missing file here, not for a file with no records.
    if (c.file.empty()) fs::remove(store_path());
    write_text(journal_path(), c.journal);
    const auto store = stored();
    EXPECT_THAT(ids(store), ElementsAreArray(c.expected)) << c.name;
    for (const auto& r : store.records) {
      if (r.id == "a") {
        EXPECT_EQ(r.text, std::string_view(c.name).starts_with("a stored") ? "edited" : a.text) << c.name;
      }
    }
  }
}

TEST_F(HistoryJournal, TornTailIsCutBeforeTheNextChange) {
  write_store({"1.0", {record("a")}});
  write_text(journal_path(), std::string(kJournalHeader) + "P {\"id\":\"torn");
  const auto saved = append("after the tear");
  // The torn bytes are gone. Had the new line been added after them, the two would have run
  // together into one unreadable line.
  EXPECT_EQ(test::read_file(journal_path()), std::string(kJournalHeader) + put_line(saved));
  EXPECT_THAT(ids(stored()), ElementsAre(saved.id, "a"));
}

TEST_F(HistoryJournal, DamagedJournalBlocksEveryChange) {
  write_store({"1.0", {record("a")}});
  // The bad line ends in a newline, so it is complete and cannot pass for a torn tail. The valid
  // put after it does not rescue the journal: skipping a change could yield a wrong history.
  const std::string journal = std::string(kJournalHeader) + "X what\n" + put_line(record("b"));
  write_text(journal_path(), journal);
  const std::string expected = "Failed to parse transcriptions journal: line 2: unknown change";
  EXPECT_EQ(parse_transcription_store(store_path()).error(), expected);
  TranscriptionSaveRequest request;
  request.text = "x";
  EXPECT_EQ(append_transcription_record(config_dir(), request).error(), expected);
  EXPECT_EQ(delete_transcription_record(config_dir(), "a").error(), expected);
  EXPECT_EQ(test::read_file(journal_path()), journal);
}

TEST_F(HistoryJournal, JournalIsFoldedIntoTheFileOnceItOutgrowsIt) {
  write_store({"1.0", {record("a")}});
  std::vector<std::string> appended;
  // Runs while the journal's presence matches having appended something: absent before the first
  // append, present after it. The append that triggers the fold removes the journal and ends the
  // loop; eight is the cap if that does not happen. New ids go in front, as the history is newest
  // first.
  for (int i = 0; i < 8 && fs::exists(journal_path()) == !appended.empty(); ++i)
    appended.insert(appended.begin(), append(std::string(20000, 'x') + std::to_string(i)).id);
  EXPECT_FALSE(fs::exists(journal_path()));
  EXPECT_GE(appended.size(), 3u);  // not rewritten for each record
  appended.push_back("a");
  // The file alone holds the whole history, in its one format.
  auto file = read_store(test::read_file(store_path()));
  ASSERT_TRUE(file) << file.error();
  EXPECT_THAT(ids(*file), ElementsAreArray(appended));
  EXPECT_EQ(test::read_file(store_path()), write_store_pretty(*file));
  // The history in memory is then read from the new file, record for record.
  EXPECT_EQ(stored(), *file);
  // `appended[1]` is the second newest id, which the file holds at index 1, so lookup by id and by
  // position must agree.
  EXPECT_EQ(existing_history_record(config_dir(), appended[1]).value(), file->records[1]);
}

// Readers outside the app open transcriptions.json alone: once the history
// rests, the journal goes into it; a change keeps postponing that.
TEST_F(HistoryJournal, JournalIsFoldedIntoTheFileOnceTheHistoryRests) {
  using namespace std::chrono_literals;
  write_store({"1.0", {record("a")}});
  // No worker threads and a virtual clock: tasks run inside `run_until_idle`, and time passes only
  // through `advance`, so the waits are exact.
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  auto fold = runtime.spawn(fold_journal_when_idle(config_dir(), 3s));
  runtime.run_until_idle();

  const std::string first = append("one").id;
  // The task has to notice the change before the clock moves, or its three seconds would be
  // counted from a later point.
  runtime.run_until_idle();
  runtime.advance(2s);
  const std::string second = append("two").id;
  runtime.run_until_idle();
  // The clock now reads 4 s: more than three seconds after the first change at 0, but only two
  // after the second at 2 s. The fold is due at 5 s.
  runtime.advance(2s);
  runtime.run_until_idle();
  EXPECT_TRUE(fs::exists(journal_path())) << "two seconds after the last change";
  runtime.advance(1s);
  runtime.run_until_idle();
  EXPECT_FALSE(fs::exists(journal_path()));
  auto file = read_store(test::read_file(store_path()));
  ASSERT_TRUE(file) << file.error();
  EXPECT_THAT(ids(*file), ElementsAre(second, first, "a"));

  // The next burst folds again; an exit folds what is left at once.
  const std::string third = append("three").id;
  runtime.run_until_idle();
  runtime.advance(3s);
  runtime.run_until_idle();
  EXPECT_FALSE(fs::exists(journal_path()));
  // With the task stopped, the fourth record can leave the journal only through the exit fold,
  // which is called directly.
  fold.abort();
  runtime.run_until_idle();
  const std::string fourth = append("four").id;
  EXPECT_TRUE(fs::exists(journal_path()));
  fold_journal_at_exit(config_dir());
  EXPECT_FALSE(fs::exists(journal_path()));
  file = read_store(test::read_file(store_path()));
  ASSERT_TRUE(file) << file.error();
  EXPECT_THAT(ids(*file), ElementsAre(fourth, third, second, first, "a"));
  EXPECT_EQ(stored(), *file);
}

// A journal with no file beside it counts for nothing, so the first record has to go into the file
// at once or the next read would miss it.
TEST_F(HistoryJournal, FirstRecordCreatesTheFile) {
  const auto saved = append("first");
  EXPECT_FALSE(fs::exists(journal_path()));
  EXPECT_EQ(test::read_file(store_path()), write_store_pretty({"1.0", {saved}}));
}

// Treating an unreadable path as empty would let the next append replace a history that is still
// there. So load, append, delete and clear must return the same error and leave the path as it
// was.
TEST_F(HistoryJournal, OnlyAMissingFileIsAnEmptyHistory) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& path);
    const char* error;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& path) { fs::create_directory(path); },
       "Failed to read transcriptions: Is a directory (os error 21)"},
      {"a link to nothing", [](const fs::path& path) { fs::create_symlink("elsewhere/transcriptions.json", path); },
       "Failed to read transcriptions: No such file or directory (os error 2)"},
      {"invalid UTF-8", [](const fs::path& path) { write_text(path, "{\"version\":\"1.0\",\"records\":[]}\xff"); },
       "Failed to read transcriptions: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(store_path());
    c.make(store_path());
    // `symlink_status` looks at the link itself; following the dangling one would report nothing
    // there.
    const auto type_before = fs::symlink_status(store_path()).type();
    EXPECT_EQ(load_transcription_store().error(), c.error);
    TranscriptionSaveRequest request;
    request.text = "x";
    EXPECT_EQ(append_transcription_record(config_dir(), request).error(), c.error);
    EXPECT_EQ(delete_transcription_record(config_dir(), "a").error(), c.error);
    EXPECT_EQ(recordings_maintenance(config_dir()).error(), c.error);
    EXPECT_EQ(fs::symlink_status(store_path()).type(), type_before);
    EXPECT_FALSE(fs::exists(journal_path()));
  }
}

TEST_F(HistoryJournal, ListingIsWrittenFromMemoryInTheFilesKeyOrder) {
  write_text(config_dir() / "agent_runs" / "run_1.json",
             R"({"run_id":"run_1","created_at":"t","model":"m","provider":"p","iterations":0,)"
             R"("usage":[0,0,0,null,0,0,0,0],"messages":[{"role":"user","images":["screenshots/a.png"]}]})");
  // Has no screenshot paths of its own: the listing takes them from the images in run_1's
  // messages.
  auto with_run = record("with-run");
  with_run.agent_run_id = "run_1";
  with_run.focus_info = testing::focus_of("编辑器");
  auto listed = record("listed");
  listed.screenshot_paths = {"screenshots/kept.png"};
  write_store({"1.0", {with_run, listed}});
  append("新的\n一行");
  auto text = load_transcription_store_compact();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, write_store_compact(load_transcription_store().value()));
  EXPECT_THAT(*text, StartsWith(R"({"version":"1.0","records":[{"id":")"));
  EXPECT_THAT(*text, ::testing::HasSubstr(R"("screenshot_paths":["screenshots/a.png"],"agent_run_id":"run_1")"));
}

TEST_F(HistoryJournal, StartUpRemovesTemporaryFilesOfItsOwnNamingAndFoldsTheJournal) {
  write_store({"1.0", {record("a")}});
  const auto saved = append("kept across the start");
  // In these names a known stem is followed by six letters or digits and `.tmp`. Those in `others`
  // each miss by one thing: no such stem, eight characters, the stem of another file, a hyphen
  // among the six.
  const std::vector<std::string> stale = {".transcriptions.Ab3dE9.tmp", "recordings/.100_x.wav9.k2LmN0.tmp",
                                          "recordings/.voice-input-audio.zzzzzz.tmp"};
  const std::vector<std::string> others = {"notes.tmp", ".transcriptions.toolong1.tmp", ".config.Ab3dE9.tmp",
                                           "recordings/.100_x.wav9.k2-mN0.tmp"};
  for (const auto& name : stale) write_text(config_dir() / name, "partial");
  for (const auto& name : others) write_text(config_dir() / name, "not ours");
  // The name fits, but it is a link, and start-up leaves it alone.
  fs::create_symlink(config_dir() / "notes.tmp", config_dir() / ".transcriptions.Link00.tmp");
  run_history_startup_passes();
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(config_dir() / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(config_dir() / name)) << name;
  EXPECT_TRUE(fs::is_symlink(config_dir() / ".transcriptions.Link00.tmp"));
  EXPECT_FALSE(fs::exists(journal_path()));
  auto file = read_store(test::read_file(store_path()));
  ASSERT_TRUE(file);
  EXPECT_THAT(ids(*file), ElementsAre(saved.id, "a"));
}

// A file in another layout (an older writer's, an edit) is read record by
// record each start until it is rewritten: start-up rewrites it once.
TEST_F(HistoryJournal, StartUpRewritesAFileNotInTheWritersLayoutOnce) {
  const TranscriptionStore store{"1.0", {record("b"), record("a")}};
  write_text(store_path(), write_store_compact(store));
  run_history_startup_passes();
  EXPECT_EQ(test::read_file(store_path()), write_store_pretty(store));
  auto inode = [&] {
    struct stat info {};
    ::stat(store_path().c_str(), &info);
    return info.st_ino;
  };
  // The second start must find nothing to do. Comparing contents would miss a rewrite with
  // identical bytes; the inode does not.
  const auto rewritten = inode();
  run_history_startup_passes();
  EXPECT_EQ(inode(), rewritten);  // a rewrite is a rename: another inode
  EXPECT_EQ(stored(), store);
}

TEST_F(HistoryJournal, ClearLeavesNoJournalTemporaryFileOrStagedDictation) {
  write_store({"1.0", {record("a")}});
  append("journaled");
  // Staged audio left behind could come back as a record at the next start; the passes run at the
  // end check that it does not.
  ASSERT_TRUE(stage_voice_input_audio(testing::staging_of(testing::wav_of(4))));
  write_text(config_dir() / ".transcriptions.Ab3dE9.tmp", "partial");
  auto cleared = recordings_maintenance(config_dir());
  ASSERT_TRUE(cleared) << cleared.error();
  // The list takes in hidden names and folders, so the recordings and the staged audio must be
  // gone too.
  EXPECT_THAT(names_in(config_dir()), ElementsAre("transcriptions.json"));
  EXPECT_EQ(test::read_file(store_path()), "{\n  \"version\": \"1.0\",\n  \"records\": []\n}");
  run_history_startup_passes();
  EXPECT_TRUE(stored().records.empty());
}

}  // namespace
}  // namespace orvane::history
