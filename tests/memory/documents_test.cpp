// Memory documents and the core files: what a write stores, what a read
// derives, and the expected-revision test that separates concurrent editors.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/atomic_file_faults.h"
#include "core/digest.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_document_json.h"
#include "memory/storage/memory_file_lock.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

using Documents = MemoryFolder;

// Trailing white space is cut and one line break added, in the text's own style: "a\r\nb\r\n\r\n
// " is cut to "a\r\nb" and stored with "\r\n". The cut includes the ideographic space U+3000, and
// a text with nothing left is stored as an empty file without a break.
TEST_F(Documents, WrittenBodiesEndWithOneLineBreakAndReadBackWithTheirRevision) {
  struct Row {
    const char* name;
    std::string content;
    std::string stored;
  };
  const std::vector<Row> rows = {
      {"plain", "abc", "abc\n"},
      {"empty", "", ""},
      {"white space only", " \n\t\u3000", ""},
      // A CRLF text ends with CRLF: a bare LF after it would mix the file's line endings.
      {"trailing CR LF and blanks", "a\r\nb\r\n\r\n  ", "a\r\nb\r\n"},
      {"leading blanks stay", "  x", "  x\n"},
  };
  std::filesystem::create_directories(knowledge());
  for (const auto& row : rows) {
    const auto path = knowledge() / "doc.md";
    // The document is passed without a revision; the one read back below is derived from the file.
    MemoryDocument document{memory_document_meta(path, MemoryType::note), row.content, {}};
    ASSERT_TRUE(write_memory_document(path, document)) << row.name;
    EXPECT_EQ(text(path), row.stored) << row.name;
    auto read = read_memory_file(path, MemoryType::note);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->content, row.stored) << row.name;
    // The revision is the hash of the stored bytes, not of the text handed in, so an editor must
    // take it from the result of a read or save rather than hash its own draft.
    EXPECT_EQ(read->revision, core::sha256_hex(row.stored)) << row.name;
  }
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(knowledge())) leftovers.push_back(entry.path().filename());
  EXPECT_EQ(leftovers, std::vector<std::string>{"doc.md"}) << "no temporary file stays behind";
}

// Only the final ".md" is removed to form the id, so "a.b.md" becomes "a.b".
TEST_F(Documents, ReadingDerivesIdsKeepsTheMarkInTheRevisionAndDropsCoreFrontMatter) {
  const std::string bom = "\xEF\xBB\xBF";
  put(knowledge() / "a.b.md", bom + "---\ndescription: ' note '\n---\nbody\n");
  auto note = read_memory_file(knowledge() / "a.b.md", MemoryType::note);
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(note->meta.id, "a.b");
  EXPECT_EQ(note->meta.title, "a.b");
  EXPECT_EQ(note->meta.description, "note");
  EXPECT_EQ(note->content, "body\n");
  // The revision covers the byte order mark and the front matter although the content leaves both
  // out. A change to the description alone is therefore noticed as a conflict.
  EXPECT_EQ(note->revision, core::sha256_hex(bom + "---\ndescription: ' note '\n---\nbody\n"));

  // A core file has a fixed title and no description, so a block found in it is skipped on reading
  // and not kept.
  put(memory() / "style.md", "---\ndescription: x\n---\nformal\n");
  auto style = load_core_memory(MemoryType::style);
  ASSERT_TRUE(style) << style.error();
  EXPECT_EQ(style->meta.title, "风格");
  EXPECT_EQ(style->meta.description, std::nullopt);
  ASSERT_TRUE(save_core_memory(MemoryType::style, style->content, std::nullopt));
  EXPECT_EQ(text(memory() / "style.md"), "formal\n") << "the next write drops the block";

  // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the read fails rather than returning altered
  // text that a later save would store.
  put(knowledge() / "bad.md", "\xFF\xFE");
  EXPECT_EQ(read_memory_file(knowledge() / "bad.md", MemoryType::note).error(),
            "Failed to read memory file " + (knowledge() / "bad.md").string() + ": stream did not contain valid UTF-8");
}

TEST_F(Documents, CoreFilesAreCreatedEmptyAndSavedUnderTheRevisionTest) {
  // Loading has a side effect: the missing file is created, so its revision is that of empty text.
  auto user = load_core_memory(MemoryType::user);
  ASSERT_TRUE(user) << user.error();
  EXPECT_TRUE(std::filesystem::exists(memory() / "user.md"));
  EXPECT_EQ(user->meta.id, "user");
  EXPECT_EQ(user->meta.title, "关于我");
  EXPECT_EQ(user->revision, core::sha256_hex(""));
  EXPECT_EQ(load_core_memory(MemoryType::note).error(), "Memory type Note does not have a fixed filename");

  // A refused save must not leave a file behind either, which the next check confirms.
  EXPECT_EQ(save_core_memory(MemoryType::style, "x", "abc").error(), "MEMORY_REVISION_CONFLICT")
      << "a missing file has the empty revision";
  EXPECT_FALSE(std::filesystem::exists(memory() / "style.md"));
  // A blank expected revision does not cause a conflict, unlike "abc" above.
  auto saved = save_core_memory(MemoryType::style, "- foo\n\n", " ");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->content, "- foo\n");
  const std::string revision = saved->revision;

  put(memory() / "style.md", "changed outside\n");
  // The revision from the first save no longer matches the file, so the outside change is kept and
  // "mine" is not written.
  EXPECT_EQ(save_core_memory(MemoryType::style, "mine", revision).error(), "MEMORY_REVISION_CONFLICT");
  EXPECT_EQ(text(memory() / "style.md"), "changed outside\n");
  const std::string current = core::sha256_hex("changed outside\n");
  // White space around an expected revision is trimmed before the comparison.
  EXPECT_TRUE(save_core_memory(MemoryType::style, "mine", "  " + current + "\n"));
  // "mine" was stored as "mine\n", so this is the current hash in upper case. It is refused
  // because the comparison is case-sensitive.
  std::string upper = core::sha256_hex("mine\n");
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(save_core_memory(MemoryType::style, "x", upper).error(), "MEMORY_REVISION_CONFLICT");
}

// The mark is hidden from the content on loading and put back on saving, so an editor never
// handles it. In the first row the content uses CRLF and the added final break does too; in the
// last row the mark survives even with no text after it.
TEST_F(Documents, ADictionaryKeepsItsByteOrderMarkAndLineEndingsThroughAWrite) {
  struct Case {
    const char* on_disk;
    const char* content;
    const char* written;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF# 2026-03-05\r\nA", "# 2026-03-05\r\nA\r\nB", "\xEF\xBB\xBF# 2026-03-05\r\nA\r\nB\r\n"},
      {"# 2026-03-05\nA\n", "# 2026-03-05\nA\nB\n", "# 2026-03-05\nA\nB\n"},
      {"\xEF\xBB\xBF", "", "\xEF\xBB\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on_disk);
    put(memory() / "dictionary.md", c.on_disk);
    auto loaded = load_core_memory(MemoryType::dictionary);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->content.find("\xEF\xBB\xBF"), std::string::npos);
    // The revision from the load has to match a file that still contains the mark, which works
    // because it is hashed over the raw bytes.
    auto saved = save_core_memory(MemoryType::dictionary, c.content, loaded->revision);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(text(memory() / "dictionary.md"), c.written);
  }
}

TEST_F(Documents, AFailedWriteNamesItsTemporaryFileAndLeavesTheOldText) {
  ASSERT_TRUE(save_core_memory(MemoryType::dictionary, "old", std::nullopt));
  {
    // The fault hits the sync step, when the temporary file already exists but has not yet
    // replaced the dictionary. The message shows that this file is a dot file in the memory folder
    // itself, ending in ".tmp".
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::sync);
    const auto failed = save_core_memory(MemoryType::dictionary, "new", std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Failed to sync temp file " + memory().string() + "/.")) << failed.error();
    EXPECT_TRUE(failed.error().ends_with(".tmp: No space left on device (os error 28)")) << failed.error();
  }
  EXPECT_EQ(text(memory() / "dictionary.md"), "old\n");
}

TEST_F(Documents, NoteIdsOfCoreSlotsAndTheDocumentJson) {
  // Surrounding blanks and a final ".md" are ignored, and the display title works as well as the
  // file name. The match is exact otherwise, so "Style" is an ordinary note id. "user" is one too,
  // although it is a core type.
  EXPECT_EQ(core_memory_type_for_note_id(" style.md "), MemoryType::style);
  EXPECT_EQ(core_memory_type_for_note_id("用户词典"), MemoryType::dictionary);
  for (const char* id : {"Style", "user", "preference", "风格 x"}) EXPECT_EQ(core_memory_type_for_note_id(id), std::nullopt) << id;

  MemoryDocument document;
  document.meta = {"a", "a", MemoryType::note, {}, {}, "d"};
  // Milliseconds are printed only when they are not zero: the 250 here appears as ".250Z", while
  // the whole second below ends in "30Z".
  document.meta.created_at = UtcTime(std::chrono::seconds(1740816930) + std::chrono::milliseconds(250));
  document.meta.updated_at = UtcTime(std::chrono::seconds(1740816930));
  document.content = "x";
  EXPECT_EQ(json::write_compact(document),
            R"({"meta":{"id":"a","title":"a","type":"note","created_at":"2025-03-01T08:15:30.250Z",)"
            R"("updated_at":"2025-03-01T08:15:30Z","description":"d"},"content":"x","revision":""})");
}

// The number must fill the whole part before ".backup.md": "+5" is read as 5, but "-5" and "5x"
// are refused. A repeated "dictionary." prefix is skipped. The twenty nines exceed the 64-bit
// maximum of 18446744073709551615 and give no number instead of a wrapped one.
TEST_F(Documents, CoreBackupNames) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> number;
  };
  const std::vector<Row> rows = {
      {"dictionary.42.backup.md", 42},        {"dictionary.+5.backup.md", 5},
      {"dictionary.dictionary.7.backup.md", 7}, {"dictionary..backup.md", std::nullopt},
      {"dictionary.-5.backup.md", std::nullopt}, {"dictionary.5x.backup.md", std::nullopt},
      {"Dictionary.5.backup.md", std::nullopt}, {"dictionary.99999999999999999999.backup.md", std::nullopt},
      {"dictionary.5.md", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto parsed = parse_core_backup_entry("dictionary", std::filesystem::path("/b") / row.name);
    EXPECT_EQ(parsed ? std::optional(parsed->first) : std::nullopt, row.number) << row.name;
  }
}

// A write learning must take back (its record could not be kept) is undone
// only while the file still holds it: a save made on top stands.
TEST_F(Documents, AnUndoneWriteLeavesASaveMadeOnTop) {
  struct Row {
    const char* name;
    // Decides what undoing means: text is written back, while an empty optional removes the file.
    std::optional<std::string> previous;  // the file before the write; none: there was no file
    bool saved_on_top;
    bool undone;
    std::optional<std::string> after;  // none: no file
  };
  const std::vector<Row> rows = {
      {"put back", "old\n", false, true, "old\n"},
      {"removed again", std::nullopt, false, true, std::nullopt},
      {"a save on top stays", "old\n", true, false, "user\n"},
      {"a file made on top stays", std::nullopt, true, false, "user\n"},
  };
  const auto path = memory() / "dictionary.md";
  for (const Row& row : rows) {
    // Every row starts from the state just after the learned write; the optional second write
    // plays the user's save.
    put(path, "learned\n");
    if (row.saved_on_top) put(path, "user\n");
    // The revision of the learned text is the guard. If the file now hashes to something else, the
    // call succeeds with false and leaves the file alone.
    auto undone = undo_memory_write(path, content_revision("learned\n"), row.previous);
    ASSERT_TRUE(undone) << row.name << ": " << undone.error();
    EXPECT_EQ(*undone, row.undone) << row.name;
    EXPECT_EQ(std::filesystem::exists(path), row.after.has_value()) << row.name;
    if (row.after) {
      EXPECT_EQ(text(path), *row.after) << row.name;
    }
  }
}

TEST_F(Documents, ACreatedDocumentNeverReplacesAFile) {
  const auto path = memory() / "style.md";
  put(path, "saved meanwhile\n");
  // Finding a file in place is not an error: the call succeeds and returns false, so the caller
  // has to look at the inner value to know whether its text was stored.
  auto created = create_memory_document(path, MemoryDocument{default_core_meta(MemoryType::style), "", {}});
  ASSERT_TRUE(created) << created.error();
  EXPECT_FALSE(*created);
  EXPECT_EQ(text(path), "saved meanwhile\n");
  auto loaded = load_core_memory(MemoryType::style);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->content, "saved meanwhile\n");
}

// The lock is the file's, however a writer spells its path: a writer that
// comes through a linked folder waits for one holding the plain path.
TEST_F(Documents, TwoSpellingsOfOneFileShareItsLock) {
  // The folder must exist before it can be linked. "Plan.md" itself has not been written, so a
  // lock can be taken for a name that has no file yet.
  std::filesystem::create_directories(knowledge());
  std::filesystem::create_directory_symlink(knowledge(), base / "linked");
  std::atomic<bool> released = false;
  std::atomic<bool> second_held = false;
  // Held in an optional so that the lock can be released in mid-test by a reset. The "." in the
  // path is a further spelling that must lead to the same lock.
  std::optional<MemoryFileLock> first(lock_memory_file(knowledge() / "." / "Plan.md"));
  std::thread second([&] {
    const auto held = lock_memory_file(base / "linked" / "Plan.md");
    second_held = true;
    EXPECT_TRUE(released.load()) << "taken while the first writer held it";
  });
  // Gives the second thread time to reach the lock. The check inside the thread does not depend on
  // this delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_held.load());
  // Set before the lock is released; in the other order the second thread could get the lock and
  // still read false.
  released = true;
  first.reset();
  // The thread refers to local variables, so it must end before they go out of scope, and the last
  // check needs its result.
  second.join();
  EXPECT_TRUE(second_held.load());
}

}  // namespace
}  // namespace orvane::memory
