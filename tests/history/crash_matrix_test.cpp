// Real crashes: a helper process runs a history change and is killed with
// SIGKILL at each durable step. The next start's recovery passes must leave a
// readable store in which every dictation is either whole (record and audio)
// or marked for transcription again, nothing acknowledged is lost, nothing
// deleted comes back, and no journal or temporary file is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "history/startup_passes.h"
#include "log/log.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using testing::HistoryTest;

// Only an end by SIGKILL counts as killed. A normal exit, a nonzero one or another signal comes
// back as finished, the bad ones after a failed expectation in run_helper.
enum class Ending { killed, finished };

// Runs the helper on this test's configuration folder.
Ending run_helper(const fs::path& config_base, const char* scenario, const std::string& crash_at) {
  // The helper opens this file for appending, so ids from the previous crash point would otherwise
  // be read as acknowledged by this run.
  fs::remove(config_base / "acknowledged");
  const pid_t child = ::fork();
  // The variable is set after the fork, so the test process's own environment stays as it was. If
  // execl fails it returns, and _exit(127) ends the child without running the test program's exit
  // handlers; the parent then sees a nonzero exit.
  if (child == 0) {
    ::setenv("ORVANE_HISTORY_CRASH_AT", crash_at.c_str(), 1);
    ::execl(ORVANE_HISTORY_CRASH_HELPER, ORVANE_HISTORY_CRASH_HELPER, config_base.c_str(), scenario, nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ending::killed;
  // An empty crash_at matches no fault point, so the helper must run to its end and exit 0. A
  // named point it does not reach also lands here as finished, which callers catch by comparing
  // the ending with whether the name is empty.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scenario << " at " << crash_at;
  return Ending::finished;
}

// Holds the steps the tests share: seed a store, run the helper, start up again in this process,
// then compare the store with the acknowledged ids. The helper gets the parent of the
// configuration folder, so its list of ids lies outside the tree that start_up_again scans.
class CrashMatrix : public HistoryTest {
 protected:
  fs::path config_base() const { return config_dir().parent_path(); }

  void start_up_again() {
    // The capture has to exist before the passes run, or their warnings would be missed. A crash
    // at a known point is ordinary work for recovery, so one warning fails the test.
    log::Capture capture;
    run_history_startup_passes();
    for (const auto& line : capture.lines()) EXPECT_NE(line.level, log::Level::warn) << line.message;
    for (const auto& entry : fs::recursive_directory_iterator(config_dir())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp")) << entry.path();
      EXPECT_NE(name, "transcriptions.journal");
    }
  }

  // Ids whose change the helper saw return.
  std::vector<std::string> acknowledged() const {
    std::vector<std::string> ids;
    // No file means the helper died before its first change returned, which gives an empty list
    // and not an error.
    std::istringstream lines(fs::exists(config_base() / "acknowledged") ? test::read_file(config_base() / "acknowledged") : "");
    for (std::string id; std::getline(lines, id);) ids.push_back(id);
    return ids;
  }

  static bool holds(const TranscriptionStore& store, const std::string& id) {
    return std::any_of(store.records.begin(), store.records.end(), [&](const auto& r) { return r.id == id; });
  }

  TranscriptionStore store_after_recovery() {
    // The error text is streamed only when the expectation fails, so error() is not asked of a
    // good result. An unreadable store then goes on as an empty one.
    auto store = parse_transcription_store(store_path());
    EXPECT_TRUE(store) << store.error();
    return store ? *store : TranscriptionStore{};
  }

  bool audio_present(const TranscriptionRecord& r) { return fs::is_regular_file(config_dir() / r.audio_file); }

  void no_sidecars_left() {
    for (const auto& name : names_in(config_dir() / "recordings"))
      EXPECT_FALSE(name.ends_with(".pending.json")) << name;
  }

  // A stored dictation with its audio, as the delete and clear runs find it.
  TranscriptionRecord seed_record(const std::string& id) {
    // Writes the audio file but not the store; the returned record still has to be passed to
    // write_store.
    auto r = record(id);
    write_text(config_dir() / r.audio_file, "wav bytes");
    return r;
  }
};

TEST_F(CrashMatrix, InterruptedCommitIsWholeOrRecoverable) {
  struct Point {
    const char* name;
    bool dictation_may_be_absent;  // before the sidecar exists nothing was promised
  };
  const Point points[] = {
      {"audio.staged", true},
      {"stage.audio_written", true},
      {"sidecar.staged", true},
      {"commit.before_sidecar_rewrite", false},
      {"commit.sidecar_rewritten", false},
      {"journal.written", false},
      {"journal.synced", false},
      {"commit.history_written", false},
      {"commit.sidecar_removed", false},
      {"", false},  // no crash
  };
  for (const auto& point : points) {
    SCOPED_TRACE(point.name);
    // The last point may have left a dictation's audio here. The folder goes before seed_record
    // runs, so the audio written for "earlier" is not swept away with it.
    fs::remove_all(config_dir() / "recordings");
    write_store({"1.0", {seed_record("earlier")}});
    const Ending ending = run_helper(config_base(), "commit", point.name);
    // Finished must go with the empty name and killed with all the others, so a fault point that
    // was renamed or is no longer passed fails here instead of testing nothing.
    EXPECT_EQ(ending == Ending::finished, std::string_view(point.name).empty());
    start_up_again();
    const auto store = store_after_recovery();
    ASSERT_FALSE(store.records.empty());
    EXPECT_EQ(store.records.back().id, "earlier");
    EXPECT_TRUE(audio_present(store.records.back()));
    no_sidecars_left();
    for (const auto& id : acknowledged()) EXPECT_TRUE(holds(store, id)) << id;
    // With only "earlier" left the dictation is gone, which is accepted just for the points marked
    // so. There is no second record to look at, hence the continue.
    if (store.records.size() == 1) {
      EXPECT_TRUE(point.dictation_may_be_absent);
      continue;
    }
    // Exactly two: a dictation that recovery meets both in the history and in a leftover sidecar
    // must not come out as two records.
    ASSERT_EQ(store.records.size(), 2u);
    const auto& dictation = store.records.front();
    EXPECT_TRUE(audio_present(dictation));
    // Either outcome is accepted at each point: the commit's own text, or status "empty" with the
    // placeholder that offers a new transcription. A mixture of the two fails.
    if (dictation.status == "success") {
      EXPECT_EQ(dictation.text, "committed text");
    } else {
      EXPECT_EQ(dictation.status, "empty");
      EXPECT_EQ(dictation.text, "未生成文字，可重新转写");
    }
  }
}

TEST_F(CrashMatrix, InterruptedAppendsAndRewriteLoseNothingAcknowledged) {
  // The suffix picks the pass: "journal.written#3" lets the point go by twice and kills on the
  // third. Without a suffix the first pass kills.
  const char* points[] = {"journal.written#1", "journal.synced#1", "journal.written#3",   "journal.synced#3",
                          "journal.written#2",  "transcriptions.staged", "compaction.replaced", ""};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    fs::remove_all(config_dir() / "recordings");
    write_store({"1.0", {seed_record("earlier")}});
    // Expectations do not stop the loop, so a journal left by a failed round could still be here
    // and would add its records to the fresh store.
    fs::remove(config_dir() / "transcriptions.journal");
    const Ending ending = run_helper(config_base(), "append", point);
    EXPECT_EQ(ending == Ending::finished, std::string_view(point).empty());
    start_up_again();
    const auto store = store_after_recovery();
    const auto ids = acknowledged();
    // Checked in one direction only: a dictation that was written but killed before its
    // acknowledgement may be in the store as well.
    for (const auto& id : ids) EXPECT_TRUE(holds(store, id)) << id;
    for (const auto& r : store.records) EXPECT_TRUE(audio_present(r)) << r.id;
    ASSERT_FALSE(store.records.empty());
    // The order check below stops short of this last record, whose text is not one of the
    // helper's. With four records it compares 0 with 1 and 1 with 2, so "dictation 2" must come
    // before "dictation 1".
    EXPECT_EQ(store.records.back().id, "earlier");
    // Newest first, whatever was folded in.
    for (std::size_t i = 1; i + 1 < store.records.size(); ++i)
      EXPECT_GT(store.records[i - 1].text, store.records[i].text);
  }
}

TEST_F(CrashMatrix, InterruptedDeleteLeavesRecordWholeOrGone) {
  for (const char* point : {"journal.written", "journal.synced", "delete.store_written", "delete.audio_removed", ""}) {
    SCOPED_TRACE(point);
    // Both records are seeded anew for each point, since the round before has deleted the victim
    // and its audio.
    const auto keep = seed_record("keep");
    const auto victim = seed_record("victim");
    write_store({"1.0", {victim, keep}});
    EXPECT_EQ(run_helper(config_base(), "delete", point) == Ending::finished, std::string_view(point).empty());
    start_up_again();
    const auto store = store_after_recovery();
    for (const auto& r : store.records) EXPECT_TRUE(audio_present(r)) << r.id;
    for (const auto& id : acknowledged()) EXPECT_FALSE(holds(store, id)) << id;
    // A SIGKILL keeps what was written, synced or not: the journaled delete stands.
    EXPECT_FALSE(holds(store, "victim"));
    ASSERT_FALSE(store.records.empty());
    EXPECT_EQ(store.records.back().id, "keep");
  }
}

TEST_F(CrashMatrix, InterruptedDeleteOfStagedDictationNeverResurrectsIt) {
  for (const char* point : {"delete.sidecar_removed", ""}) {
    SCOPED_TRACE(point);
    fs::remove_all(config_dir() / "recordings");
    // The store starts empty, so a record found after the restart can only be the deleted
    // dictation come back.
    write_store({"1.0", {}});
    run_helper(config_base(), "delete-staged", point);
    start_up_again();
    EXPECT_TRUE(store_after_recovery().records.empty());
    no_sidecars_left();
  }
}

TEST_F(CrashMatrix, InterruptedClearLeavesHistoryWholeOrEmpty) {
  struct Point {
    const char* name;
    bool emptied;  // the clear is written from here on (a SIGKILL keeps it): nothing may come back
  };
  // The helper stages a dictation before it clears, so "sidecar.staged" kills it before the clear
  // has begun.
  const Point points[] = {{"sidecar.staged", false},      {"clear.sidecars_removed", false},
                          {"journal.written", true},      {"journal.synced", true},
                          {"clear.store_emptied", true},  {"transcriptions.staged", true},
                          {"compaction.replaced", true},  {"clear.recordings_removed", true},
                          {"", true}};
  for (const auto& point : points) {
    SCOPED_TRACE(point.name);
    write_store({"1.0", {seed_record("a"), seed_record("b")}});
    write_text(config_dir() / "screenshots" / "s.png", "png");
    EXPECT_EQ(run_helper(config_base(), "clear", point.name) == Ending::finished, std::string_view(point.name).empty());
    start_up_again();
    const auto store = store_after_recovery();
    if (point.emptied) {
      EXPECT_TRUE(store.records.empty());
      continue;
    }
    // Whole, perhaps with the staged dictation recovered.
    EXPECT_TRUE(holds(store, "a") && holds(store, "b"));
    // Surviving records must still have their audio, so the clear may not remove recordings before
    // the emptied history is written.
    for (const auto& r : store.records) EXPECT_TRUE(audio_present(r)) << r.id;
  }
}

}  // namespace
}  // namespace orvane::history
