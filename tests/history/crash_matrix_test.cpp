// Real crashes: a helper process runs a history change and is killed with
// SIGKILL at each durable step. The next start's recovery passes must leave a
// readable store in which every dictation is either whole (record and audio)
// or marked for transcription again, and an interrupted delete or clear
// leaves each record either whole or gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history/startup_passes.h"
#include "log/log.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using testing::HistoryTest;

enum class Ending { killed, finished };

// Runs the helper on this test's configuration folder.
Ending run_helper(const fs::path& config_base, const char* scenario, const std::string& crash_at) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("ORVANE_HISTORY_CRASH_AT", crash_at.c_str(), 1);
    ::execl(ORVANE_HISTORY_CRASH_HELPER, ORVANE_HISTORY_CRASH_HELPER, config_base.c_str(), scenario, nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Ending::killed;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scenario << " at " << crash_at;
  return Ending::finished;
}

class CrashMatrix : public HistoryTest {
 protected:
  fs::path config_base() const { return config_dir().parent_path(); }

  void start_up_again() {
    log::Capture capture;
    run_history_startup_passes();
    for (const auto& line : capture.lines()) EXPECT_NE(line.level, log::Level::warn) << line.message;
  }

  TranscriptionStore store_after_recovery() {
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
      {"transcriptions.staged", false},
      {"commit.history_written", false},
      {"commit.sidecar_removed", false},
      {"", false},  // no crash
  };
  for (const auto& point : points) {
    SCOPED_TRACE(point.name);
    fs::remove_all(config_dir() / "recordings");
    write_store({"1.0", {seed_record("earlier")}});
    const Ending ending = run_helper(config_base(), "commit", point.name);
    EXPECT_EQ(ending == Ending::finished, std::string_view(point.name).empty());
    start_up_again();
    const auto store = store_after_recovery();
    ASSERT_FALSE(store.records.empty());
    EXPECT_EQ(store.records.back().id, "earlier");
    EXPECT_TRUE(audio_present(store.records.back()));
    no_sidecars_left();
    if (store.records.size() == 1) {
      EXPECT_TRUE(point.dictation_may_be_absent);
      continue;
    }
    ASSERT_EQ(store.records.size(), 2u);
    const auto& dictation = store.records.front();
    EXPECT_TRUE(audio_present(dictation));
    if (dictation.status == "success") {
      EXPECT_EQ(dictation.text, "committed text");
    } else {
      EXPECT_EQ(dictation.status, "empty");
      EXPECT_EQ(dictation.text, "未生成文字，可重新转写");
    }
  }
}

TEST_F(CrashMatrix, InterruptedDeleteLeavesRecordWholeOrGone) {
  for (const char* point : {"transcriptions.staged", "delete.store_written", "delete.audio_removed", ""}) {
    SCOPED_TRACE(point);
    const auto keep = seed_record("keep");
    const auto victim = seed_record("victim");
    write_store({"1.0", {victim, keep}});
    run_helper(config_base(), "delete", point);
    start_up_again();
    const auto store = store_after_recovery();
    for (const auto& r : store.records) EXPECT_TRUE(audio_present(r)) << r.id;
    ASSERT_FALSE(store.records.empty());
    EXPECT_EQ(store.records.back().id, "keep");
  }
}

TEST_F(CrashMatrix, InterruptedDeleteOfStagedDictationNeverResurrectsIt) {
  for (const char* point : {"delete.sidecar_removed", ""}) {
    SCOPED_TRACE(point);
    fs::remove_all(config_dir() / "recordings");
    write_store({"1.0", {}});
    run_helper(config_base(), "delete-staged", point);
    start_up_again();
    EXPECT_TRUE(store_after_recovery().records.empty());
    no_sidecars_left();
  }
}

TEST_F(CrashMatrix, InterruptedClearLeavesHistoryWholeOrEmpty) {
  for (const char* point : {"transcriptions.staged", "clear.store_emptied", "clear.recordings_removed", ""}) {
    SCOPED_TRACE(point);
    write_store({"1.0", {seed_record("a"), seed_record("b")}});
    write_text(config_dir() / "screenshots" / "s.png", "png");
    run_helper(config_base(), "clear", point);
    start_up_again();
    const auto store = store_after_recovery();
    if (!store.records.empty()) {
      ASSERT_EQ(store.records.size(), 2u);
      for (const auto& r : store.records) EXPECT_TRUE(audio_present(r)) << r.id;
    }
  }
}

}  // namespace
}  // namespace orvane::history
