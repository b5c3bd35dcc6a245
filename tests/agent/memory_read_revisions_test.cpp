// The run's ledger of memory revisions, the write preconditions and the
// texts of a failed edit or write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "agent/memory_read_revisions.h"
#include "agent/tool_context.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

using State = RecordedReadRevision::State;
// Two distinct 64-character revisions. The tests pass them through and compare them for equality,
// so their content carries no meaning.
const std::string kA(64, 'a');
const std::string kB(64, 'b');

// Builds the success side of the result. Without an argument it is a success holding no revision,
// which is the answer for a file that may be created, and is not the same as an error with a
// message.
ExpectedRevision expects(std::optional<std::string> revision = std::nullopt) { return ExpectedRevision(std::move(revision)); }

TEST(MemoryReadRevisions, LedgerTable) {
  MemoryReadRevisionLedger ledger;
  EXPECT_EQ(ledger.check("memory/knowledge/a.md"), RecordedReadRevision{});
  ledger.record("memory/knowledge/a.md", kA);
  ledger.record("memory\\knowledge\\a.md", std::nullopt);  // a partial read later keeps the complete one
  // The three spellings used so far lead to one entry: a backslash counts as a separator, and
  // empty or `.` segments drop out. If they did not, a note read under one spelling would look
  // unread when written under another.
  EXPECT_EQ(ledger.check("memory//knowledge/./a.md"), (RecordedReadRevision{State::complete, kA}));
  // A second complete read replaces the revision, so a later write is checked against the newest
  // full content the run has seen.
  ledger.record("memory/knowledge/a.md", kB);
  EXPECT_EQ(ledger.check("memory/knowledge/a.md").revision, kB);
  EXPECT_EQ(ledger.check("memory/knowledge/A.md"), RecordedReadRevision{});  // letter case makes another entry
  // With no complete read before it, a partial one leaves an incomplete entry. That differs from
  // no entry, and the core memory precondition below answers the two differently.
  ledger.record("memory/style.md", std::nullopt);
  EXPECT_EQ(ledger.check("memory/style.md").state, State::incomplete);
  // Every new context has its own empty ledger.
  EXPECT_EQ(ToolContext{}.memory_read_revisions->check("memory/knowledge/a.md"), RecordedReadRevision{});
}

// Both helpers return either the revision the write must find on disk or the text of the refusal.
// For knowledge notes the flag tells whether the note exists; a partial read of an existing note
// counts as little as none.
TEST(MemoryReadRevisions, Preconditions) {
  const RecordedReadRevision complete{State::complete, kA};
  const RecordedReadRevision incomplete{State::incomplete};
  const RecordedReadRevision none{};
  const std::string must_read =
      "Existing knowledge notes must be fully read with read_file in this Agent run before write_file can replace "
      "them. Read the file without pagination and retry, or use edit_file for a focused change.";
  EXPECT_EQ(knowledge_note_write_precondition(true, complete), expects(kA));
  EXPECT_EQ(knowledge_note_write_precondition(true, incomplete).error(), must_read);
  EXPECT_EQ(knowledge_note_write_precondition(true, none).error(), must_read);
  EXPECT_EQ(knowledge_note_write_precondition(false, none), expects());
  // A complete read proves the note once existed, so its absence now means it was removed or
  // renamed. Refusing here keeps the write from bringing it back, whereas an absent note with no
  // read may be created.
  EXPECT_THAT(knowledge_note_write_precondition(false, complete).error(),
              ::testing::StartsWith("The knowledge note was removed or renamed after this Agent read it."));

  test::TempDir dir;
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before the checks. `style.md` then exists while `dictionary.md` does not, and that
  // decides the branch for each path.
  std::ofstream(dir / "style.md") << "x";
  EXPECT_EQ(core_memory_write_precondition(dir / "style.md", complete), expects(kA));
  EXPECT_THAT(core_memory_write_precondition(dir / "style.md", incomplete).error(),
              ::testing::StartsWith("This inlined memory file did not have a complete readable snapshot"));
  // For an absent core file, incomplete permits creation with no expected revision, but no record
  // at all is refused. This is the reverse of the knowledge notes, where an absent note without a
  // record may be created.
  EXPECT_EQ(core_memory_write_precondition(dir / "dictionary.md", incomplete), expects());
  EXPECT_EQ(core_memory_write_precondition(dir / "dictionary.md", none).error(),
            "This memory file was not safely observed when the Agent prompt was built. Do not create or overwrite it automatically.");
  EXPECT_EQ(core_memory_write_precondition(dir / "dictionary.md", complete).error(),
            "This memory file was removed or renamed after the Agent prompt was built. Do not recreate or overwrite it automatically.");
}

TEST(MemoryReadRevisions, ConflictAndReplacementTexts) {
  // Just the exact conflict code is turned into advice. Other texts pass through unchanged, even
  // the code with one trailing space.
  EXPECT_THAT(write_conflict_message("MEMORY_REVISION_CONFLICT"), ::testing::StartsWith("The memory file changed after this Agent read"));
  EXPECT_THAT(edit_conflict_message("MEMORY_REVISION_CONFLICT"), ::testing::StartsWith("The memory file changed while this edit"));
  EXPECT_EQ(write_conflict_message("disk full"), "disk full");
  EXPECT_EQ(edit_conflict_message("MEMORY_REVISION_CONFLICT "), "MEMORY_REVISION_CONFLICT ");

  // Despite its name the function returns the edited text when there is exactly one match, and an
  // error otherwise.
  EXPECT_EQ(edit_no_match_error("one two one", "a.md", "two", "2"), "one 2 one");
  // Matches are counted without overlap: `aa` fits `aaa` at 0 and 1 but counts once, so the first
  // is replaced and one `a` remains. In `aaaa` it counts twice and the edit is refused.
  EXPECT_EQ(edit_no_match_error("aaa", "a.md", "aa", "X"), "Xa");
  EXPECT_EQ(edit_no_match_error("", "a.md", "", "fresh"), "fresh");
  // An empty old_text matches at each character boundary. The five characters of `héllo` have six
  // such places, where counting its six bytes would give seven. An empty file has one place, so
  // the edit above can fill it.
  EXPECT_EQ(edit_no_match_error("héllo", "a.md", "", "x").error(),
            "Found 6 matches for old_text in a.md. Please provide a more specific old_text that matches exactly once.");
  // Line endings are compared as they stand: `\n` does not match `\r\n`, and the quoted contents
  // keep the carriage return.
  EXPECT_EQ(edit_no_match_error("a\r\nb", "a.md", "a\nb", "x").error(),
            "No matches found for the provided old_text in a.md. Please verify the text exists exactly as specified.\n"
            "Current file contents:\na\r\nb");
  EXPECT_EQ(edit_no_match_error("one one", "SKILL.md", "one", "1", kSkillMatchTexts).error(),
            "Found 2 matches for old_text in SKILL.md; old_text must be unique. Include more surrounding context.");
  EXPECT_EQ(edit_no_match_error("one two one", "a.md", "one", "1").error(),
            "Found 2 matches for old_text in a.md. Please provide a more specific old_text that matches exactly once.");
  EXPECT_EQ(edit_no_match_error("aaaa", "a.md", "aa", "b").error(),
            "Found 2 matches for old_text in a.md. Please provide a more specific old_text that matches exactly once.");
  EXPECT_EQ(edit_no_match_error("short", "a.md", "x", "y").error(),
            "No matches found for the provided old_text in a.md. Please verify the text exists exactly as specified.\n"
            "Current file contents:\nshort");
  // The quoted contents are limited to 800 bytes. Exactly 800 appear whole with no marker; one
  // byte more brings the cut and the truncation line.
  const std::string exactly_800(800, 'e');
  EXPECT_EQ(edit_no_match_error(exactly_800, "n.md", "zz", "y").error(), "No matches found for the provided old_text in n.md. Please verify the text exists exactly as specified.\n"
            "Current file contents:\n" + exactly_800);
  EXPECT_EQ(edit_no_match_error(exactly_800 + "f", "n.md", "zz", "y").error(),
            "No matches found for the provided old_text in n.md. Please verify the text exists exactly as specified.\n"
            "Current file contents:\n" + exactly_800 + "\n... (truncated)");
  // The character takes bytes 799 to 801, so a cut at 800 would split it. The excerpt backs up to
  // 799 bytes and stays valid UTF-8.
  const std::string long_text = std::string(799, 'x') + "汉" + std::string(1198, 'y');  // byte 800 inside 汉
  EXPECT_EQ(edit_no_match_error(long_text, "n.md", "zz", "y").error(),
            "No matches found for the provided old_text in n.md. Please verify the text exists exactly as specified.\n"
            "Current file contents:\n" + std::string(799, 'x') + "\n... (truncated)");
}

}  // namespace
}  // namespace orvane::agent
