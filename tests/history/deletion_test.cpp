/*
 * Checks what deleting one record and clearing the whole history remove, keep and report. Each
 * test lays out a store and the files its records point to in a temporary configuration folder,
 * makes one call, then looks at both the store and the disk. Order matters in the code under test:
 * the record has to leave the history before its audio goes, and a clear must find its refusals
 * before it changes anything. Once the history is written, a failure in a single file scope is
 * reported and does not bring records back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/atomic_file_faults.h"
#include "history/deletion.h"
#include "history/recovery_sidecar.h"
#include "history_fixture.h"
#include "log/log.h"

namespace orvane::history {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::HistoryTest;
using testing::staging_of;
using testing::wav_of;

class HistoryDeletion : public HistoryTest {
 protected:
  // Puts the audio on disk and returns the record without storing it, so a test can add more paths
  // before write_store.
  TranscriptionRecord seeded(const std::string& id) {
    auto r = record(id);
    write_text(config_dir() / r.audio_file, "wav");
    return r;
  }
};

TEST_F(HistoryDeletion, DeletesRecordWithItsFiles) {
  auto victim = seeded("victim");
  victim.screenshot_path = "screenshots/one.png";
  // The first path repeats screenshot_path, so the file is already gone when its turn comes again.
  // The last two lead outside the screenshots folder; "screenshots/../config.json" even begins
  // with the right prefix but resolves to config.json, so comparing prefixes would not be enough.
  victim.screenshot_paths = {"screenshots/one.png", "screenshots/sub/two.png", "/etc/passwd",
                             "screenshots/../config.json"};
  victim.agent_run_id = "run_7";
  const auto keep = seeded("keep");
  write_text(config_dir() / "screenshots" / "one.png", "png");
  write_text(config_dir() / "screenshots" / "sub" / "two.png", "png");
  write_text(config_dir() / "agent_runs" / "run_7.json", "{}");
  write_text(config_dir() / "history_outputs" / "victim" / "manifest.json", "{}");
  write_text(config_dir() / "config.json", "{\"secret\":1}");
  write_store({"1.0", {victim, keep}});

  ASSERT_TRUE(delete_transcription_record(config_dir(), "victim"));
  EXPECT_THAT(stored().records, ElementsAre(keep));
  EXPECT_FALSE(fs::exists(config_dir() / victim.audio_file));
  EXPECT_TRUE(fs::exists(config_dir() / keep.audio_file));
  EXPECT_FALSE(fs::exists(config_dir() / "screenshots" / "one.png"));
  EXPECT_FALSE(fs::exists(config_dir() / "screenshots" / "sub" / "two.png"));
  EXPECT_FALSE(fs::exists(config_dir() / "agent_runs" / "run_7.json"));
  EXPECT_FALSE(fs::exists(config_dir() / "history_outputs" / "victim"));
  // The delete succeeds although two listed paths were not its to remove: they are passed over,
  // not treated as errors.
  EXPECT_TRUE(fs::exists(config_dir() / "config.json"));
}

TEST_F(HistoryDeletion, UnknownIdChangesNothing) {
  write_store({"1.0", {seeded("keep")}});
  const std::string before = test::read_file(store_path());
  // Deleting an id that is not there counts as success, so repeating a delete does no harm.
  ASSERT_TRUE(delete_transcription_record(config_dir(), "nobody"));
  EXPECT_EQ(test::read_file(store_path()), before);
}

TEST_F(HistoryDeletion, StagedOnlyDictationLeavesStoreUnwritten) {
  auto staged = stage_voice_input_audio(staging_of(wav_of(10)));
  ASSERT_TRUE(staged);
  ASSERT_TRUE(delete_transcription_record(config_dir(), staged->id));
  EXPECT_THAT(names_in(config_dir() / "recordings"), IsEmpty());
  // There was no history file to begin with, and dropping a dictation that exists only as staged
  // files must not create one.
  EXPECT_FALSE(fs::exists(store_path()));
}

TEST_F(HistoryDeletion, FailedStoreWriteKeepsRecordAndItsAudio) {
  const auto victim = seeded("victim");
  write_store({"1.0", {victim}});
  // Set after the seeding, so that the fault meets the delete's own write and not the test's
  // preparation.
  core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::sync);
  auto deleted = delete_transcription_record(config_dir(), "victim");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), "Failed to sync transcriptions journal: No space left on device (os error 28)");
  EXPECT_THAT(stored().records, ElementsAre(victim));
  // The audio may go only once the removal is on disk; otherwise a failed write would leave a
  // record that points to nothing.
  EXPECT_TRUE(fs::exists(config_dir() / victim.audio_file));
}

TEST_F(HistoryDeletion, InvalidOutputIdStillRemovesRecordButReportsRefusal) {
  write_store({"1.0", {seeded("has.dot")}});
  // The dot makes the id unfit as an output folder name, but that is found after the record has
  // gone. An error from this call therefore does not mean that the record is still stored.
  EXPECT_EQ(delete_transcription_record(config_dir(), "has.dot").error(), "Invalid record id");
  EXPECT_TRUE(stored().records.empty());
}

TEST_F(HistoryDeletion, ClearEmptiesHistoryAndEveryScope) {
  write_store({"1.0", {seeded("a")}});
  auto staged = stage_voice_input_audio(staging_of(wav_of(1)));
  write_text(config_dir() / "screenshots" / "s.png", "png");
  write_text(config_dir() / "agent_runs" / "r.json", "{}");
  write_text(config_dir() / "history_outputs" / "a" / "manifest.json", "{}");
  write_text(config_dir() / "tmp" / "codex-generated-images" / "g.png", "png");
  auto cleared = recordings_maintenance(config_dir());
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(write_clear_result(*cleared), R"({"partial_success":false,"failed_scopes":[]})");
  // Compares the file's exact bytes, so the emptied history must be in the main file itself and
  // not just waiting in the journal.
  EXPECT_EQ(test::read_file(store_path()), "{\n  \"version\": \"1.0\",\n  \"records\": []\n}");
  for (const char* gone : {"recordings", "screenshots", "agent_runs", "history_outputs", "tmp/codex-generated-images"})
    EXPECT_FALSE(fs::exists(config_dir() / gone)) << gone;
}

TEST_F(HistoryDeletion, ClearRefusesBeforeChangingAnything) {
  // Seeded once, outside the loop: the same audio file has to survive all three refusals.
  const auto a = seeded("a");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string message_start;
  };
  const Case cases[] = {
      {"subfolder in recordings", [](const fs::path& dir) { fs::create_directories(dir / "recordings" / "sub"); },
       "Recordings directory contains an unsupported non-file entry: "},
      {"link in recordings",
       [](const fs::path& dir) { fs::create_symlink(dir / "config.json", dir / "recordings" / "link.wav"); },
       "Recordings directory contains an unsupported non-file entry: "},
      {"corrupt history", [](const fs::path& dir) { write_text(dir / "transcriptions.json", "{"); },
       "Failed to parse transcriptions: "},
  };
  for (const auto& c : cases) {
    write_store({"1.0", {a}});
    c.prepare(config_dir());
    // Read after prepare, because the corrupt case replaces the store with "{" and even that must
    // be left as found.
    const std::string before = test::read_file(store_path());
    auto cleared = recordings_maintenance(config_dir());
    ASSERT_FALSE(cleared) << c.name;
    EXPECT_THAT(cleared.error(), StartsWith(c.message_start)) << c.name;
    EXPECT_EQ(test::read_file(store_path()), before) << c.name;
    EXPECT_TRUE(fs::exists(config_dir() / a.audio_file)) << c.name;
    // The first two cases expect the same message, so a subfolder left behind could answer for the
    // link and hide a missing check.
    fs::remove_all(config_dir() / "recordings" / "sub");
    fs::remove(config_dir() / "recordings" / "link.wav");
  }
}

TEST_F(HistoryDeletion, ClearRefusesRecordingsThatIsALink) {
  test::TempDir elsewhere;
  write_text(elsewhere / "precious.wav", "keep me");
  fs::create_symlink(elsewhere.path(), config_dir() / "recordings");
  // Following the link would empty a folder outside the configuration directory, so the link
  // itself is refused.
  EXPECT_EQ(recordings_maintenance(config_dir()).error(), "Recordings directory is not a real local directory");
  EXPECT_TRUE(fs::exists(elsewhere / "precious.wav"));
}

TEST_F(HistoryDeletion, ClearReportsFailedScopeAndGoesOn) {
  write_text(config_dir() / "agent_runs" / "r.json", "{}");
  // A generated-image folder that is a file cannot be cleared.
  write_text(config_dir() / "tmp" / "codex-generated-images", "not a folder");
  log::Capture capture;
  auto cleared = recordings_maintenance(config_dir());
  // A scope that fails does not fail the call: the caller has to read partial_success and
  // failed_scopes to learn of it.
  ASSERT_TRUE(cleared);
  EXPECT_EQ(write_clear_result(*cleared), R"({"partial_success":true,"failed_scopes":["generated_outputs"]})");
  EXPECT_FALSE(fs::exists(config_dir() / "agent_runs"));
  EXPECT_THAT(capture.messages(), Contains("[RecordingMaintenance] Failed to clear generated outputs: Generated "
                                           "image directory is not a real directory"));
}

}  // namespace
}  // namespace orvane::history
