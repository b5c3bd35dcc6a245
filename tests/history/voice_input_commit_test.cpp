/*
 * Follows a voice input from staged audio to its final history record, including what happens when
 * the application stops in between. Staging leaves a recovery sidecar; a commit rewrites it with
 * the finished result, writes the history and then removes it. A startup scan moves sidecars that
 * were left behind into the history, and two further passes close records still marked as
 * processing. The cases share a config directory per fixture and, for the failed write, a global
 * fault and hook that must be cleared before anything else is written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "history/fault_points.h"
#include "history/recovery_sidecar.h"
#include "history/voice_input_commit.h"
#include "history_fixture.h"
#include "log/log.h"

namespace orvane::history {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::HistoryTest;
using testing::focus_of;
using testing::staging_of;
using testing::wav_of;

// The two ids let a case name a sidecar after one record and store another in it.
constexpr const char* kIdA = "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c";
constexpr const char* kIdB = "7d1f0c4e-3b9a-4c55-9a51-0c2f6a8e1b22";

// Leaves asr_provider unset on purpose, so that a commit can be seen to keep the provider recorded
// at staging.
CommitUpdate finished(std::string text) {
  CommitUpdate update;
  update.text = std::move(text);
  update.status = "success";
  update.asr_duration_ms = 42;
  return update;
}

// Lives outside the hook function because the fault must stay active after the hook returns, until
// the case resets it.
std::optional<core::ScopedAtomicWriteFault> write_fault;
// Arms the fault in the middle of a commit, at the point where the sidecar is already rewritten,
// so the next replace step to fail is that of the history.
void fail_writes_after_sidecar_rewrite(std::string_view point) {
  if (point == "commit.sidecar_rewritten") write_fault.emplace(core::AtomicWriteStep::replace);
}

class VoiceInputCommit : public HistoryTest {
 protected:
  TranscriptionRecord stage() {
    auto staged = stage_voice_input_audio(staging_of(wav_of(100), "sensevoice", "small", focus_of("App")));
    EXPECT_TRUE(staged) << staged.error();
    return *staged;
  }
  // Dereferences the path without a check, so the id must be one that voice_input_recovery_path()
  // accepts.
  fs::path sidecar_of(std::string_view id) { return *voice_input_recovery_path(config_dir(), id); }
  // The file name and the record's id are given separately, which allows a sidecar that does not
  // match its name.
  void put_sidecar(const TranscriptionRecord& r, std::string_view name_id) {
    ASSERT_TRUE(write_voice_input_recovery(sidecar_of(name_id), r));
  }
};

TEST_F(VoiceInputCommit, StagedRecordIsCommittedOnceThenReportedFinal) {
  write_store({"1.0", {record("older")}});
  const auto staged = stage();
  auto committed = commit_voice_input_record(config_dir(), staged.id, finished("final text"));
  ASSERT_TRUE(committed) << committed.error();
  // The result has two layers: an error if the commit failed, and inside it a record if this call
  // finished it or nothing if it was final before.
  ASSERT_TRUE(*committed);
  const auto& r = **committed;
  EXPECT_EQ(r.status, "success");
  EXPECT_EQ(r.text, "final text");
  EXPECT_EQ(r.asr_provider, "sensevoice");  // kept: the update has none
  EXPECT_EQ(r.asr_duration_ms, 42u);
  EXPECT_EQ(r.audio_file, staged.audio_file);
  EXPECT_EQ(r.timestamp, staged.timestamp);
  EXPECT_EQ(r.focus_info, staged.focus_info);
  EXPECT_FALSE(r.error_message);
  EXPECT_FALSE(fs::exists(sidecar_of(staged.id)));
  const auto store = stored();
  ASSERT_EQ(store.records.size(), 2u);
  // The committed record goes in front of the older one, and the returned copy equals the stored
  // one.
  EXPECT_EQ(store.records[0], r);

  log::Capture capture;
  auto again = commit_voice_input_record(config_dir(), staged.id, finished("late"));
  ASSERT_TRUE(again);
  // A second commit is no error, but its text "late" is dropped; the first final result stands.
  EXPECT_FALSE(*again);
  EXPECT_THAT(capture.messages(),
              Contains("[Transcription] Voice input record " + staged.id + " already finalized as success"));
  EXPECT_EQ(stored(), store);
}

TEST_F(VoiceInputCommit, SidecarCommitCreatesMissingHistory) {
  const auto staged = stage();
  ASSERT_TRUE(commit_voice_input_record(config_dir(), staged.id, finished("x")));
  EXPECT_EQ(stored().records.size(), 1u);
}

TEST_F(VoiceInputCommit, DirectCommitErrors) {
  // There is neither a sidecar nor a history file for this id, so nothing could be updated. With a
  // sidecar, the missing file would be created instead.
  EXPECT_EQ(commit_voice_input_record(config_dir(), kIdA, finished("x")).error(), "Transcriptions file not found");
  write_store({"1.0", {record("not-a-uuid", "processing"), record(kIdB, "processing", "voice_assistant")}});
  EXPECT_EQ(commit_voice_input_record(config_dir(), "missing", finished("x")).error(), "Record not found: missing");
  EXPECT_EQ(commit_voice_input_record(config_dir(), kIdB, finished("x")).error(),
            std::string("Record is not a voice_input: ") + kIdB);
  // This record has no sidecar; it is found in the history by its id and updated there.
  auto direct = commit_voice_input_record(config_dir(), "not-a-uuid", finished("direct"));
  ASSERT_TRUE(direct && *direct);
  EXPECT_EQ(stored().records[0].text, "direct");
}

TEST_F(VoiceInputCommit, MismatchedSidecarChangesNothing) {
  auto r = record(kIdB, "processing");
  put_sidecar(r, kIdA);
  const std::string before = test::read_file(sidecar_of(kIdA));
  // The id inside the sidecar is compared with the requested one before anything is written, so
  // the sidecar keeps its bytes and no history appears.
  EXPECT_EQ(commit_voice_input_record(config_dir(), kIdA, finished("x")).error(),
            std::string("Voice-input recovery id mismatch: expected ") + kIdA + ", got " + kIdB);
  EXPECT_EQ(test::read_file(sidecar_of(kIdA)), before);
  EXPECT_FALSE(fs::exists(store_path()));
}

TEST_F(VoiceInputCommit, FailedHistoryWriteKeepsFinishedSidecarForNextStart) {
  const auto staged = stage();
  // Only the history write fails: the sidecar rewrite before it succeeds.
  set_fault_hook(&fail_writes_after_sidecar_rewrite);
  auto failed = commit_voice_input_record(config_dir(), staged.id, finished("kept"));
  // The hook and the fault must both be gone before recovery runs, or its own history write would
  // fail too.
  set_fault_hook(nullptr);
  write_fault.reset();
  ASSERT_FALSE(failed);
  // The sidecar already holds the finished result when the history write fails, which is why
  // recovery can restore the text "kept" instead of marking the record as empty.
  EXPECT_EQ(read_voice_input_recovery(sidecar_of(staged.id))->record.status, "success");
  EXPECT_FALSE(fs::exists(store_path()));
  auto recovered = recover_staged_voice_inputs();
  ASSERT_TRUE(recovered && *recovered == 1u);
  EXPECT_EQ(stored().records.at(0).text, "kept");
}

TEST_F(VoiceInputCommit, StartupScanOrdersByTimestampAndMarksUnfinished) {
  auto older = record(kIdA, "processing");
  older.timestamp = 100;
  auto newer = record(kIdB, "processing");
  newer.timestamp = 200;
  // The newer record is written first, so the expected order has to come from the timestamps 200
  // and 100, not from the order in which the files were made.
  put_sidecar(newer, kIdB);
  put_sidecar(older, kIdA);
  write_text(config_dir() / "recordings" / ".voice-input-audio.AbC123.tmp", "partial");
  write_text(config_dir() / "recordings" / "orphan.wav", "wav");
  auto recovered = recover_staged_voice_inputs();
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(*recovered, 2u);
  const auto store = stored();
  ASSERT_EQ(store.records.size(), 2u);
  EXPECT_EQ(store.records[0].id, kIdB);
  EXPECT_EQ(store.records[1].id, kIdA);
  for (const auto& r : store.records) {
    // A sidecar still in processing has no text to restore, so the record ends as empty, with a
    // message that offers a new transcription.
    EXPECT_EQ(r.status, "empty");
    EXPECT_EQ(r.text, "未生成文字，可重新转写");
    EXPECT_EQ(r.error_message, "未生成文字，可重新转写");
  }
  // Temporary files and audio without a record are never touched.
  EXPECT_THAT(names_in(config_dir() / "recordings"), ElementsAre(".voice-input-audio.AbC123.tmp", "orphan.wav"));
}

TEST_F(VoiceInputCommit, StartupScanLeavesBadSidecarsAndFinalHistory) {
  put_sidecar(record(kIdB, "processing"), kIdA);  // named for another id
  write_text(sidecar_of("11111111-2222-4333-8444-555555555555"), "{broken");
  auto final_record = record("0b5e6f1c-0000-4000-8000-000000000000", "success");
  put_sidecar(final_record, final_record.id);
  auto in_history = final_record;
  // Same id as the sidecar but other text, which shows which of the two is kept.
  in_history.text = "history wins";
  write_store({"1.0", {in_history}});
  const std::string before = test::read_file(store_path());

  log::Capture capture;
  auto recovered = recover_staged_voice_inputs();
  ASSERT_TRUE(recovered) << recovered.error();
  // Counts the sidecar whose record was already final in the history: it is settled and removed
  // although the history needs no write. The mismatched and the broken one are not counted and
  // stay on disk.
  EXPECT_EQ(*recovered, 1u);
  EXPECT_EQ(test::read_file(store_path()), before);  // nothing to write
  EXPECT_FALSE(fs::exists(sidecar_of(final_record.id)));
  EXPECT_TRUE(fs::exists(sidecar_of(kIdA)));
  EXPECT_TRUE(fs::exists(sidecar_of("11111111-2222-4333-8444-555555555555")));
  EXPECT_THAT(capture.messages(),
              Contains("[Transcription] Leaving mismatched voice-input recovery in place: " + sidecar_of(kIdA).string()));
}

TEST_F(VoiceInputCommit, StartupScanWithoutRecordingsCreatesNothing) {
  // A missing folder counts as nothing to recover, not as an error, and the scan does not create
  // it.
  EXPECT_EQ(recover_staged_voice_inputs().value(), 0u);
  EXPECT_FALSE(fs::exists(config_dir() / "recordings"));
}

TEST_F(VoiceInputCommit, StalePassesFinalizeProcessingRecords) {
  write_store({"1.0",
               {record("va", "processing", "voice_assistant"), record("vi", "processing"), record("done", "success")}});
  // Each pass closes records of its own type, so each reports 1 of the two unfinished records, and
  // the one already successful is left as it is.
  EXPECT_EQ(reconcile_stale_voice_assistant_records().value(), 1u);
  EXPECT_EQ(finalize_stale_voice_input_records().value(), 1u);
  const auto store = stored();
  EXPECT_EQ(store.records[0].status, "error");
  EXPECT_EQ(store.records[0].text, "zov处理中断，请重试");
  EXPECT_EQ(store.records[0].output_summary->text_delivery, "failed");
  EXPECT_EQ(store.records[0].output_summary->detail_state, "summary_only");
  EXPECT_EQ(store.records[1].status, "empty");
  EXPECT_EQ(store.records[2].status, "success");

  const std::string before = test::read_file(store_path());
  log::Capture capture;
  // With nothing left in processing, both passes return 0, log nothing and leave the file's bytes
  // alone, so they can run at every start.
  EXPECT_EQ(finalize_stale_voice_input_records().value(), 0u);
  EXPECT_EQ(reconcile_stale_voice_assistant_records().value(), 0u);
  EXPECT_THAT(capture.messages(), IsEmpty());
  EXPECT_EQ(test::read_file(store_path()), before);
}

}  // namespace
}  // namespace orvane::history
