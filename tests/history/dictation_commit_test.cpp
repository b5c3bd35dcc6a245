// The hand-over of finished and failed dictations: commits of staged records,
// new records with audio, error records, the retry's record update, events,
// latency lines and the activity claim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/pcm/wav.h"
#include "core/atomic_file_faults.h"
#include "core/runtime/runtime.h"
#include "history/error_records.h"
#include "history/history_commit.h"
#include "history/recovery_sidecar.h"
#include "history_fixture.h"
#include "log/log.h"
#include "support/eventually.h"

namespace orvane::history {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::focus_of;
using testing::HistoryTest;
using testing::staging_of;
using testing::wav_of;

// Keeps the names in call order and drops the time points, which differ from run to run. The
// prefix tells which of the two methods was called.
struct Latency : VoiceInputLatencySink {
  std::vector<std::string> lines;
  void phase(std::string_view name, std::chrono::steady_clock::time_point) override {
    lines.push_back("phase " + std::string(name));
  }
  void mark(std::string_view name, std::chrono::steady_clock::time_point) override {
    lines.push_back("mark " + std::string(name));
  }
};

class DictationCommit : public HistoryTest {
 protected:
  // Both events go into one list with a prefix, so a single comparison shows which was sent, how
  // often and in what order.
  DictationCommit() {
    events_.listen("transcription-added", [this](std::string_view p) { received_.push_back("added " + std::string(p)); });
    events_.listen("transcription-updated",
                   [this](std::string_view p) { received_.push_back("updated " + std::string(p)); });
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    // Each call gets its own runtime and joins the task before returning, so the tests can read
    // plain members afterwards without locking.
    core::runtime::Runtime runtime;
    auto joined = std::move(runtime.spawn(std::move(task))).join();
    EXPECT_TRUE(joined);
    // A void task has no value to move out, and the dereference would not compile for it.
    if constexpr (!std::is_void_v<T>) return std::move(*joined);
  }

  // Leaves out both protected_record_id and wav_audio. The test sets one of them to choose the
  // route: the id finishes a staged record, the audio makes a new one, and with neither nothing is
  // saved.
  VoiceInputHistoryCommit dictation(std::string text) {
    VoiceInputHistoryCommit commit;
    commit.activity_claim = std::make_shared<ActivityClaim>(activity_);
    // A bare pointer: the bus belongs to the fixture and so outlives the commits, which run()
    // joins.
    commit.main_window_events = &events_;
    commit.text = std::move(text);
    commit.asr_duration_ms = 321;
    commit.latency = latency_;
    return commit;
  }

  core::EventBus events_;
  std::vector<std::string> received_;
  std::shared_ptr<std::atomic<std::uint64_t>> activity_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<Latency> latency_ = std::make_shared<Latency>();
};

TEST_F(DictationCommit, StagedRecordBecomesSuccessAndIsAnnouncedAsUpdated) {
  auto staged = stage_voice_input_audio(staging_of(wav_of(48000), "sensevoice", "small", focus_of("Editor")));
  ASSERT_TRUE(staged);
  auto commit = dictation("final");
  commit.protected_record_id = staged->id;
  run(commit_voice_input_history(std::move(commit)));
  const auto r = stored().records.at(0);
  EXPECT_EQ(r.status, "success");
  EXPECT_EQ(r.text, "final");
  // The commit names no provider, so this value comes from the staging: finishing a staged record
  // keeps what the commit does not carry.
  EXPECT_EQ(r.asr_provider, "sensevoice");
  EXPECT_EQ(r.asr_duration_ms, 321u);
  EXPECT_EQ(r.audio_file, staged->audio_file);
  EXPECT_EQ(r.focus_info, staged->focus_info);
  EXPECT_THAT(received_, ElementsAre("updated " + write_record_compact(r)));
  EXPECT_THAT(latency_->lines, ElementsAre("phase history_commit_completed", "mark voice_input_pipeline_finished"));
  EXPECT_EQ(activity_->load(), 0u);
}

TEST_F(DictationCommit, AlreadyFinalizedRecordGetsNothing) {
  auto staged = stage_voice_input_audio(staging_of(wav_of(10)));
  CommitUpdate timeout;
  timeout.text = "timeout";
  timeout.status = "error";
  // The timeout gets to the staged record first and finishes it; the value is true because this
  // call did the change.
  ASSERT_TRUE(run(commit_voice_input_history_task(timeout, staged->id)).value());
  auto commit = dictation("late");
  commit.protected_record_id = staged->id;
  // The first ending stands: the late text neither replaces the error nor sends an event, yet the
  // activity claim must still be released.
  run(commit_voice_input_history(std::move(commit)));
  EXPECT_THAT(received_, IsEmpty());
  EXPECT_EQ(stored().records.at(0).status, "error");
  EXPECT_EQ(activity_->load(), 0u);
}

TEST_F(DictationCommit, WithoutProtectedRecordAppendsWithAudio) {
  auto commit = dictation("new");
  commit.wav_audio = wav_of(96000);
  commit.focus_info = focus_of("Terminal");
  run(commit_voice_input_history(std::move(commit)));
  const auto r = stored().records.at(0);
  EXPECT_EQ(r.record_type, "voice_input");
  // 96000 samples at 48000 a second are 2 seconds, so 2000 ms.
  EXPECT_EQ(r.duration_ms, 2000u);
  EXPECT_FALSE(r.voice_instruction || r.screenshot_path || r.agent_run_id);
  EXPECT_THAT(received_, ElementsAre("added " + write_record_compact(r)));

  // No protected record and no audio: nothing saved, but the claim and the
  // latency lines still end.
  received_.clear();
  // Without this the two lines of the first commit would be counted again below.
  latency_->lines.clear();
  run(commit_voice_input_history(dictation("lost")));
  EXPECT_THAT(received_, IsEmpty());
  EXPECT_EQ(stored().records.size(), 1u);
  EXPECT_EQ(latency_->lines.size(), 2u);
  EXPECT_EQ(activity_->load(), 0u);
}

// A full disk at the commit: the record of a finished dictation (its text
// was pasted) is not lost with a log line. The user is told once, the claim
// and the latency lines end with the first attempt, and the record is written
// again on the runtime's clock (30 s, then 60 s ...) until it goes in, then
// announced as any commit; both routes, a staged record and a new one.
TEST_F(DictationCommit, ARecordAFullDiskKeptOutIsToldOfKeptAndSavedOnceThereIsRoom) {
  for (const bool staged_first : {true, false}) {
    SCOPED_TRACE(staged_first ? "staged record" : "new record with audio");
    received_.clear();
    latency_->lines.clear();
    auto commit = dictation(staged_first ? "kept staged" : "kept new");
    std::optional<TranscriptionRecord> staged;
    if (staged_first) {
      // Staging writes files of its own, so it has to happen before the full disk is simulated.
      auto staging = stage_voice_input_audio(staging_of(wav_of(48000)));
      ASSERT_TRUE(staging);
      staged = *staging;
      commit.protected_record_id = staged->id;
    } else {
      commit.wav_audio = wav_of(48000);
    }
    // The callback runs on a runtime thread while the test reads the count, hence the atomic. Both
    // variables are captured by reference and are declared before the runtime, so they outlive it.
    std::atomic<int> told = 0;
    std::string notice;
    commit.tell_unsaved = [&](std::string message) {
      notice = std::move(message);
      ++told;
    };
    // The first round starts without a history file; the second finds the record of the first, so
    // it goes from 1 to 2.
    const std::size_t before = std::filesystem::exists(store_path()) ? stored().records.size() : 0;

    // With virtual time the retry waits pass only through advance(), so the test does not sit
    // through them.
    core::runtime::Runtime runtime{{.worker_threads = 2, .virtual_time = true}};
    // Polls, because the task reaches its wait on another thread at a moment the test cannot know.
    auto armed = [&runtime](std::size_t count) {
      return ::testing::AssertionResult(test::eventually([&] { return runtime.virtual_timers()->armed() == count; }));
    };
    // Held in an optional so that reset() can make room on the disk in the middle of the test.
    std::optional<core::ScopedAtomicWriteFault> full_disk(std::in_place, core::AtomicWriteStep::write);
    auto task = runtime.spawn(commit_voice_input_history(std::move(commit)));
    ASSERT_TRUE(armed(1));  // waiting to try again
    EXPECT_EQ(told, 1);
    EXPECT_EQ(notice, kUnsavedRecordNotice);
    // The claim is already released while the record still waits, so an unsaved record does not
    // keep the app counted as busy.
    EXPECT_EQ(activity_->load(), 0u);
    EXPECT_EQ(latency_->lines.size(), 2u);
    EXPECT_THAT(received_, IsEmpty());
    // Still full at the second attempt: kept again, twice as long, and not told again.
    runtime.advance(kUnsavedRecordFirstRetry);
    // The number armed at one moment could still be the first timer. The running total reaches 2
    // only when the second attempt has failed and set its own wait.
    ASSERT_TRUE(test::eventually([&] { return runtime.virtual_timers()->armed_so_far() == 2; }));
    ASSERT_TRUE(armed(1));
    EXPECT_EQ(told, 1);
    // Room has to be there before the clock moves, or the third attempt would fail too and the
    // join below would wait on a further timer.
    full_disk.reset();
    runtime.advance(kUnsavedRecordFirstRetry * 2);
    ASSERT_TRUE(std::move(task).join());
    const TranscriptionStore store = stored();
    ASSERT_EQ(store.records.size(), before + 1);
    const auto& r = store.records.at(0);
    EXPECT_EQ(r.status, "success");
    EXPECT_EQ(r.text, staged_first ? "kept staged" : "kept new");
    if (staged) {
      // The retry finishes the staged record under its own id and does not add another beside it.
      EXPECT_EQ(r.id, staged->id);
    }
    EXPECT_THAT(received_, ElementsAre((staged_first ? "updated " : "added ") + write_record_compact(r)));
    EXPECT_EQ(told, 1);
  }
}

// A failure no new attempt mends (the staged record is gone and there is no
// history) is logged and not kept.
TEST_F(DictationCommit, AFailureThatCannotMendIsNotTriedAgain) {
  auto commit = dictation("gone");
  commit.protected_record_id = "0b8f1c1e-9d1a-4c3e-8f61-1a2b3c4d5e6f";
  // A plain bool is enough here, since run() has joined the task before it is read.
  bool told = false;
  commit.tell_unsaved = [&told](std::string) { told = true; };
  run(commit_voice_input_history(std::move(commit)));
  EXPECT_FALSE(told);
  EXPECT_THAT(received_, IsEmpty());
  EXPECT_EQ(activity_->load(), 0u);
}

TEST_F(DictationCommit, BothRoutesCarryTheTextVersionsAndRunMetadataIntoTheRecord) {
  // The values differ from one another, so two fields swapped on the way into the record would
  // show.
  const TextVersions texts{"raw", "normalised", "corrected"};
  const RunMetadata run_metadata{TokenUsage{1, 2, 3, 0.5}, 40, "model-x", "cloud", "large", 50};
  auto filled = [&](std::string text) {
    auto commit = dictation(std::move(text));
    // Assigning through the base type copies the whole group at once, and the comparisons below do
    // the same, so a field added to the group is covered without a change here.
    static_cast<TextVersions&>(commit) = texts;
    static_cast<RunMetadata&>(commit) = run_metadata;
    return commit;
  };
  auto appended = filled("appended");
  appended.wav_audio = wav_of(10);
  run(commit_voice_input_history(std::move(appended)));

  auto staged = stage_voice_input_audio(staging_of(wav_of(10), "sensevoice", "small"));
  ASSERT_TRUE(staged);
  auto committed = filled("committed");
  committed.protected_record_id = staged->id;
  run(commit_voice_input_history(std::move(committed)));

  for (const auto& r : stored().records) {
    EXPECT_EQ(static_cast<const TextVersions&>(r), texts) << r.text;
    EXPECT_EQ(static_cast<const RunMetadata&>(r), run_metadata) << r.text;
  }
  // The loop above would pass on an empty store; the count shows that both routes really saved.
  EXPECT_EQ(stored().records.size(), 2u);
}

TEST_F(DictationCommit, FailedRecognitionWithoutProtectedRecordSavesErrorRecordWithWav) {
  // An older record is there so that the test can see the new one go in front of it.
  write_store({"1.0", {record("older")}});
  AsrErrorRecord failure;
  failure.activity_claim = std::make_shared<ActivityClaim>(activity_);
  failure.main_window_events = &events_;
  failure.error_message = "转写失败: network down";
  failure.samples = std::vector<std::int16_t>(96000, 7);
  failure.focus_info = focus_of("Mail");
  run(save_asr_error_record(std::move(failure)));

  const auto store = stored();
  ASSERT_EQ(store.records.size(), 2u);
  const auto& r = store.records[0];
  EXPECT_EQ(r.status, "error");
  // The shown text drops the leading "转写失败: ", while error_message keeps the full wording.
  EXPECT_EQ(r.text, "network down");
  EXPECT_EQ(r.error_message, "转写失败: network down");
  EXPECT_EQ(r.duration_ms, 2000u);
  EXPECT_EQ(r.audio_file, "recordings/" + r.id + ".wav");
  // Reads the file back to show that the raw samples became a proper WAV with none lost and the
  // rate in its header.
  auto wav = audio::read_wav_i16(test::read_file(config_dir() / r.audio_file));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->samples.size(), 96000u);
  EXPECT_EQ(wav->wav_format.sample_rate, 48000u);
  EXPECT_THAT(received_, ElementsAre("added " + write_record_compact(r)));
  EXPECT_EQ(activity_->load(), 0u);
}

TEST_F(DictationCommit, FailedRecognitionWithProtectedRecordIsHandedToItsFinalizer) {
  AsrErrorRecord failure;
  failure.error_message = "boom";
  failure.protected_record_id = "id-1";
  std::vector<std::string> finalized;
  // The finalizer takes its strings by value, so the coroutine owns them however long it is
  // suspended.
  failure.finalize_protected = [&](std::string message, std::string id) -> boost::asio::awaitable<void> {
    finalized.push_back(id + ":" + message);
    co_return;
  };
  run(save_asr_error_record(std::move(failure)));
  EXPECT_THAT(finalized, ElementsAre("id-1:boom"));
  // With a protected record the saving is left to the finalizer; writing here as well would give
  // one dictation two records.
  EXPECT_FALSE(fs::exists(store_path()));
}

TEST_F(DictationCommit, RecordUpdateReplacesAllTwelveFields) {
  auto r = record("rec");
  r.asr_provider = "old";
  r.error_message = "old error";
  write_store({"1.0", {r}});
  // Provider and error message stay unset on purpose: this update replaces and does not merge, so
  // the old values must be cleared, unlike in a commit of a staged record.
  CommitUpdate update;
  update.text = "你好";
  update.status = "success";
  log::Capture capture;
  auto updated = update_transcription_record(update, "rec");
  ASSERT_TRUE(updated);
  EXPECT_FALSE(updated->asr_provider);
  EXPECT_FALSE(updated->error_message);
  EXPECT_EQ(stored().records[0], *updated);
  // Counts characters, not bytes: the two characters of "你好" take six bytes in UTF-8.
  EXPECT_THAT(capture.messages(), Contains("Updated transcription rec: 2 characters"));

  // An unknown id and a missing history file give different errors, and the failed update must not
  // create the file.
  EXPECT_EQ(update_transcription_record(update, "nobody").error(), "Record not found: nobody");
  fs::remove(store_path());
  EXPECT_EQ(update_transcription_record(update, "rec").error(), "Transcriptions file not found");
  EXPECT_FALSE(fs::exists(store_path()));
}

}  // namespace
}  // namespace orvane::history
