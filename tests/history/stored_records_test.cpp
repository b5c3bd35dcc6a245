// The live history's records held as text: whatever layout the file has, every
// answer is the one the store's own reader and writers give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history/stored_records.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using ::testing::ElementsAreArray;

// Compares StoredRecords with the plain store functions, which serve as the reference: the same
// text goes to both, and their records, errors and written layouts must agree. The later cases
// cover edits by id and scans by marks.
class HeldRecords : public testing::HistoryTest {
 protected:
  // Fills the optional fields and uses quotes, backslashes, control characters, double blanks and
  // non-ASCII text, so that a slip in copying or escaping text shows up as a difference.
  static TranscriptionRecord full_record() {
    auto r = record("full \"quoted\" \\ id");
    r.text = "line one\nline \"two\" with  spaces\t和中文";
    r.original_text = "原文";
    r.ai_token_usage = TokenUsage{1, 2, 3, 0.5};
    r.ai_duration_ms = 7;
    r.focus_info = testing::focus_of("Code");
    r.screenshot_paths = {"screenshots/a.png", "screenshots/b b.png"};
    r.output_summary = summary_only_output_summary("x", "success");
    return r;
  }
};

// The first callback accepts all marks, so this lists the ids of all held records in their order,
// duplicates and edits included.
std::vector<std::string> ids_of(const StoredRecords& records) {
  std::vector<std::string> ids;
  records.visit([](const RecordMarks&) { return true; }, [&](const TranscriptionRecord& r) { ids.push_back(r.id); });
  return ids;
}

Result<StoredRecords> read_text(std::string text) { return StoredRecords::read(HeldFile::of(std::move(text))); }

// Runs one text through both readers. They must agree on whether it reads at all, and then either
// on the error message or on the records and both written layouts.
void expect_read_as_the_store_reader(const std::string& text) {
  const auto expected = read_store(text);
  const auto held = read_text(text);
  // Prints the error of the side that failed, since the other side holds a value and has none to
  // show.
  ASSERT_EQ(held.has_value(), expected.has_value()) << (held ? expected.error() : held.error());
  if (!expected) {
    EXPECT_EQ(held.error(), expected.error());
    return;
  }
  TranscriptionStore visited{held->version, {}};
  held->visit([](const RecordMarks&) { return true; }, [&](const TranscriptionRecord& r) { visited.records.push_back(r); });
  EXPECT_EQ(visited, *expected);
  // The callback that could fill screenshot lists does nothing here, so the result must equal the
  // compact form of the store as read.
  EXPECT_EQ(held->compact_text([](TranscriptionRecord&) {}), write_store_compact(*expected));
  // The expected text is written anew from the parsed store, so a file that came in compact or
  // with unknown fields must still go out in the writer's pretty layout.
  EXPECT_EQ(held->file_text().text, write_store_pretty(*expected));
}

TEST_F(HeldRecords, AnswerAsTheStoresReaderAndWritersDoWhateverTheFileLayout) {
  // Texts whose quotes, backslash runs and blanks must pass into the compact
  // layout untouched.
  TranscriptionRecord escapes = record("escapes");
  // Brackets, commas and colons inside a string look like structure to a scan that loses track of
  // quotes, and the final backslash is written as two, right before the closing quote.
  escapes.text = "say \"hi\" \\ then \\\\\" and  { [ , : ] }\n\t ends \\";
  escapes.original_text = "\\";
  escapes.ai_model = " \" ";
  const TranscriptionStore store{"1.0", {full_record(), record("plain"), escapes}};
  const std::string pretty = write_store_pretty(store);
  const std::string compact = write_store_compact(store);
  const char* cases[] = {
      // Readable, in the writer's layout and in others.
      pretty.c_str(),
      compact.c_str(),
      R"({"records":[{"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":2,"extra":[1]}],"version":"0.9","x":1})",
      R"({"version":"1.0","records":[{"id":"\u0061b\"c","text":"t","timestamp":1,"audio_file":"f","duration_ms":2,"status":null}]})",
      R"(["1.0",[{"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":2}]])",
      "  {\"version\":\"1.0\",\"records\":[]}\n",
      // Unreadable.
      "",
      R"({"version":"1.0"})",
      R"({"records":[]})",
      R"({"version":"1.0","version":"2","records":[]})",
      R"({"version":"1.0","records":[],"records":[]})",
      R"({"version":"1.0","records":{}})",
      R"({"version":"1.0","records":[{"id":"a"}]})",
      R"({"version":"1.0","records":[7]})",
      R"({"version":"1.0","records":[]} x)",
      R"({"version":1,"records":[]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    expect_read_as_the_store_reader(text);
  }
}

// Large files are read on several threads: what they answer, and the message
// of a record that does not read, are still the one reader's.
TEST_F(HeldRecords, ALargeFileReadsAsTheStoresReaderDoes) {
  TranscriptionStore store{"1.0", {}};
  for (int i = 0; i < 6000; ++i) store.records.push_back(record("r" + std::to_string(i)));
  const std::string pretty = write_store_pretty(store);
  const std::string id_line = "\"id\": \"r4321\",";
  // The edits below rely on this exact spelling of the id line. If the writer's layout changes,
  // the case stops here instead of throwing from replace with an invalid position.
  ASSERT_NE(pretty.find(id_line), std::string::npos);
  // Works on a copy, so each case differs from the pretty text in one record, well inside the
  // file.
  auto with_record_line = [&](const std::string& line) {
    std::string text = pretty;
    return text.replace(text.find(id_line), id_line.size(), line);
  };
  const std::string cases[] = {
      pretty,
      with_record_line(id_line + " \"extra\": [1],"),  // another layout
      with_record_line("\"key\": \"r4321\","),        // no id
      with_record_line(id_line + " \"id\": \"again\","),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(text.find("r4321") - 20, 60));
    expect_read_as_the_store_reader(text);
  }
}

// A large history is written compact in shares on several threads: each
// record lands in its place, strings that hold quotes, backslash runs and
// ": " pass untouched, records shown with their screenshot lists filled in
// come whole, and a record changed since the file was read comes as changed.
TEST_F(HeldRecords, ALargeHistoryIsWrittenCompactAsTheWriterWritesIt) {
  TranscriptionStore store{"1.0", {}};
  for (int i = 0; i < 9000; ++i) {
    auto r = i % 7 == 0 ? full_record() : record("r" + std::to_string(i));
    // full_record() gives the same id each time, so it is replaced to keep ids unique; put()
    // further down finds its record by id.
    r.id = "r" + std::to_string(i);
    if (i % 7 == 0) r.ai_model = "say \"k\": v \\\" {\"x\": [1, 2]}  ";
    if (i % 11 == 0) r.screenshot_paths = {"screenshots/a\": b.png", "screenshots/\\"};
    // Gives a run to records 3, 1003, 2003 and so on up to 8003. Record 3003 is divisible by 7 and
    // by 11 and so already has screenshots, which leaves eight records to be filled.
    if (i % 1000 == 3) r.agent_run_id = "run-" + std::to_string(i);
    store.records.push_back(r);
  }
  auto held = read_text(write_store_pretty(store));
  ASSERT_TRUE(held) << held.error();
  auto fill = [](TranscriptionRecord& r) { r.screenshot_paths = {"screenshots/" + r.id + ".png"}; };
  TranscriptionStore shown = store;
  // Mirrors the rule compact_text() applies: the callback is used for a record that has an agent
  // run and no screenshots yet, and an existing list is left alone.
  for (auto& r : shown.records)
    if (r.agent_run_id && r.screenshot_paths.empty()) fill(r);
  EXPECT_EQ(held->compact_text(fill), write_store_compact(shown));

  // Record 4500 is a plain one in the middle. Its id stays the same, so put() must replace it in
  // place, and the expected store changes at that index only.
  auto changed = store.records[4500];
  changed.text = "changed \"text\": here";
  held->put(changed);
  shown.records[4500] = changed;
  EXPECT_EQ(held->compact_text(fill), write_store_compact(shown));
}

TEST_F(HeldRecords, ChangesFindTheNewestRecordOfAnId) {
  auto newer_x = record("x");
  newer_x.text = "newer";
  auto quoted = record("q\"\\");
  // The id x occurs twice, first as the newer record and then as the older one, because the list
  // runs from newest to oldest.
  auto held = read_text(write_store_pretty(
      {"1.0", {newer_x, record("y"), record("x"), quoted, record("z")}}));
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(held->find("x")->text, "newer");
  // In the file this id is written with escapes, so the search must compare the decoded value, not
  // the raw text.
  EXPECT_EQ(held->find("q\"\\"), quoted);
  EXPECT_FALSE(held->find("missing"));

  held->remove("x");
  // Removing an id takes away its newest record alone, and the older record with the same id
  // becomes the one that is found.
  EXPECT_EQ(held->find("x")->text, "text of x");
  held->remove("y");
  EXPECT_THAT(ids_of(*held), ElementsAreArray({"x", "q\"\\", "z"}));
  auto edited_z = record("z");
  edited_z.text = "edited";
  held->put(edited_z);
  held->put(record("new"));
  // Putting a known id keeps its place, so z stays last, while an unknown id goes to the front as
  // the newest.
  EXPECT_THAT(ids_of(*held), ElementsAreArray({"new", "x", "q\"\\", "z"}));
  EXPECT_EQ(held->find("z")->text, "edited");
  held->remove("q\"\\");
  held->remove("x");
  EXPECT_FALSE(held->find("x"));
  EXPECT_THAT(ids_of(*held), ElementsAreArray({"new", "z"}));
  // Removing records around them must not disturb edited or added records, which are no longer the
  // text that was read.
  EXPECT_EQ(held->find("z")->text, "edited");
  EXPECT_EQ(held->find("new")->text, "text of new");
}

TEST_F(HeldRecords, ScansReadOnlyTheRecordsTheirMarksSelect) {
  auto available = record("available", "success", "voice_assistant");
  available.output_summary = new_pending_output_summary();
  available.output_summary->detail_state = "available";
  auto with_run = record("with-run");
  with_run.agent_run_id = "run-1";
  auto listed = with_run;
  // Same run as with-run but with a list of its own, so it must not be marked for filling.
  listed.id = "listed";
  listed.screenshot_paths = {"screenshots/kept.png"};
  auto held = read_text(write_store_pretty(
      {"1.0", {record("busy", "processing"), available, with_run, listed, record("done")}}));
  ASSERT_TRUE(held) << held.error();
  // Takes a mark as a pointer to member and returns the ids of the records that visit() hands over
  // once the first callback has accepted their marks.
  auto selected = [&](bool RecordMarks::*mark) {
    std::vector<std::string> ids;
    held->visit([&](const RecordMarks& marks) { return marks.*mark; },
                [&](const TranscriptionRecord& r) { ids.push_back(r.id); });
    return ids;
  };
  EXPECT_THAT(selected(&RecordMarks::processing), ElementsAreArray({"busy"}));
  EXPECT_THAT(selected(&RecordMarks::output_available), ElementsAreArray({"available"}));
  EXPECT_THAT(selected(&RecordMarks::fills_screenshots), ElementsAreArray({"with-run"}));
  // A record changed since the file was read is marked by its new values.
  available.output_summary->detail_state = "unavailable";
  held->put(available);
  EXPECT_TRUE(selected(&RecordMarks::output_available).empty());
}

}  // namespace
}  // namespace orvane::history
