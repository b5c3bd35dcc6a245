/*
 * Exercises the transcription history on disk: loading and appending records, merging screenshot
 * lists, saving from a runtime task and applying commit results. The fixture cases work in a
 * config directory that holds transcriptions.json beside folders such as agent_runs; they change
 * it through the store functions or write files by hand, then compare the returned values with
 * what lies on disk. Where a write or a parse fails, the error text is checked and the store must
 * still have its old bytes. The helper cases work on plain values and touch no file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/atomic_file_faults.h"
#include "core/runtime/runtime.h"
#include "history/file_io.h"
#include "history/live_store.h"
#include "history/output/manifest.h"
#include "history/output/output_paths.h"
#include "history/store.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::HistoryTest;
using testing::wav_of;

class HistoryStore : public HistoryTest {};

TEST_F(HistoryStore, MissingFileLoadsAsEmptyStoreAndAppendCreatesIt) {
  auto empty = load_transcription_store();
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->version, "1.0");
  EXPECT_TRUE(empty->records.empty());

  TranscriptionSaveRequest request;
  request.text = "你好";
  request.audio = wav_of(48000);  // 96,044 bytes
  auto first = append_transcription_record(config_dir(), request);
  ASSERT_TRUE(first) << first.error();
  // 96,044 bytes less the 44-byte WAV header leave 96,000 bytes of samples, and at 96 bytes per
  // millisecond that is 1000 ms.
  EXPECT_EQ(first->duration_ms, 1000u);
  EXPECT_EQ(first->status, "success");
  EXPECT_EQ(first->record_type, "voice_input");
  // The stored path is relative to the config directory and built from the record's own timestamp
  // and id, so a change to either naming rule breaks the link from record to audio.
  EXPECT_EQ(first->audio_file, "recordings/" + std::to_string(first->timestamp) + "_" + first->id + ".wav");
  EXPECT_EQ(test::read_file(config_dir() / first->audio_file), request.audio);

  // Empty audio is accepted: the duration is 0, yet a recording file is still created, so
  // audio_file points at something that exists.
  request.audio.clear();
  request.record_type = "voice_assistant";
  auto second = append_transcription_record(config_dir(), request);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->duration_ms, 0u);
  EXPECT_TRUE(fs::exists(config_dir() / second->audio_file));

  const auto store = stored();
  ASSERT_EQ(store.records.size(), 2u);
  // Appending puts the new record in front, so the newest is at index 0. Comparing whole records
  // also proves that what append returned is what reached the file.
  EXPECT_EQ(store.records[0], *second);
  EXPECT_EQ(store.records[1], *first);

  struct stat info{};
  ASSERT_EQ(::stat(store_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(HistoryStore, FilesAreReadWholeWhateverTheirReportedSize) {
  // Exactly the size, and a file whose size is reported as 0 (it grows past the first buffer).
  const std::string content(70000, 'x');
  write_text(config_dir() / "exact.bin", content);
  EXPECT_EQ(read_file_bytes(config_dir() / "exact.bin").value(), content);
  // Nothing creates empty.bin, so this is the missing-file case, and the error text carries the
  // system message with its number.
  EXPECT_EQ(read_file_bytes(config_dir() / "empty.bin").error(), "No such file or directory (os error 2)");
  const auto status = read_file_bytes("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_THAT(*status, HasSubstr("VmRSS:"));
}

TEST_F(HistoryStore, WavDurationFromLength) {
  EXPECT_EQ(wav_duration_ms(0), 0u);
  EXPECT_EQ(wav_duration_ms(44), 0u);
  // A length shorter than the 44-byte header must give 0; a plain unsigned subtraction would wrap
  // round to a huge duration.
  EXPECT_EQ(wav_duration_ms(10), 0u);
  EXPECT_EQ(wav_duration_ms(96044), 1000u);
  // One byte short of a full second: 95,999 / 96 is rounded down to 999, not up to 1000.
  EXPECT_EQ(wav_duration_ms(96043), 999u);
}

TEST_F(HistoryStore, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
  write_store({"1.0", {record("keep")}});
  const std::string before = test::read_file(store_path());
  // The fault is scoped to the loop body, so each step fails alone. The attempted store is empty
  // while the old one holds a record, so a write that got through would show as changed bytes.
  for (auto step : {core::AtomicWriteStep::write, core::AtomicWriteStep::sync, core::AtomicWriteStep::replace}) {
    core::ScopedAtomicWriteFault fault(step);
    auto written = write_transcriptions_atomic(store_path(), {"1.0", {}});
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error(), StartsWith("Failed to"));
    EXPECT_EQ(test::read_file(store_path()), before);
    // The directory listing is compared whole, so a temporary file left by the failed step would
    // appear as a second name.
    EXPECT_THAT(names_in(config_dir()), ElementsAre("transcriptions.json"));
  }
  {
    // The inner block ends this fault before the next one is set up for the replace step.
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    const std::string error = write_transcriptions_atomic(store_path(), {}).error();
    EXPECT_THAT(error, StartsWith("Failed to write temporary transcriptions file: No space left on device"));
    // The temporary file lies under a hidden name with six random characters, and the message
    // quotes that path so that a failed write can be located.
    EXPECT_THAT(error, ::testing::MatchesRegex(".* at path \".*/\\.transcriptions\\.[A-Za-z0-9]{6}\\.tmp\""));
  }
  core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::replace);
  EXPECT_THAT(write_transcriptions_atomic(store_path(), {}).error(),
              StartsWith("Failed to replace transcriptions file atomically: "));
}

TEST_F(HistoryStore, UnreadableStoreFailsReadAndAppendAndIsNotRewritten) {
  // The first text is a valid store followed by extra characters, the second a valid layout with
  // one bad record. Both must fail as a whole instead of yielding the part that could be read.
  const std::string unreadable[] = {
      "{\"version\":\"1.0\",\"records\":[]} trailing",
      // A usage without its total: one record like this must not empty the list silently.
      R"({"version":"1.0","records":[{"id":"a","text":"t","timestamp":1,"audio_file":"","duration_ms":1,)"
      R"("ai_token_usage":{"prompt_tokens":1,"completion_tokens":2}}]})",
  };
  for (const std::string& text : unreadable) {
    SCOPED_TRACE(text);
    write_text(store_path(), text);
    auto read = read_history(config_dir(), [](const LiveHistory&) {});
    ASSERT_FALSE(read);
    EXPECT_THAT(read.error(), StartsWith("Failed to parse transcriptions: "));
    TranscriptionSaveRequest request;
    request.text = "x";
    auto appended = append_transcription_record(config_dir(), request);
    ASSERT_FALSE(appended);
    EXPECT_THAT(appended.error(), StartsWith("Failed to parse transcriptions: "));
    // Append has to read the store before it can add to it, so a parse error must stop it there;
    // writing anyway would replace the user's history with one record.
    EXPECT_EQ(test::read_file(store_path()), text);
  }
}

TEST_F(HistoryStore, ScreenshotListsMergeRecordAndAgentRun) {
  write_text(config_dir() / "agent_runs" / "run_1.json",
             R"({"run_id":"run_1","created_at":"t","model":"m","provider":"p","iterations":1,)"
             R"("usage":[0,0,0,null,0,0,0,0],"messages":[{"role":"user","images":["screenshots/a.png","screenshots/b.png"]},)"
             R"({"role":"user"},{"role":"tool","images":["  screenshots/b.png ",""]}]})");
  // The record's own path comes first, then the run's images in message order. Paths are trimmed,
  // blanks dropped and repeats skipped: a, then a and b, then " b " and "" come down to a and b.
  EXPECT_THAT(collect_record_artifact_paths(config_dir(), std::string(" screenshots/a.png\t"), std::string("run_1")),
              ElementsAre("screenshots/a.png", "screenshots/b.png"));
  // An unreadable run contributes nothing; an id that is not a plain name is never read.
  EXPECT_THAT(collect_record_artifact_paths(config_dir(), std::nullopt, std::string("run_missing")), ElementsAre());
  // This file has images but none of the other fields run_1.json carries, such as run_id, so it
  // does not count as a run and its images are not picked up.
  write_text(config_dir() / "agent_runs" / "run_loose.json", R"({"messages":[{"images":["screenshots/c.png"]}]})");
  EXPECT_THAT(collect_record_artifact_paths(config_dir(), std::nullopt, std::string("run_loose")), ElementsAre());
  write_text(config_dir() / "secret.json", R"({"messages":[{"images":["leak"]}]})");
  EXPECT_THAT(collect_record_artifact_paths(config_dir(), std::nullopt, std::string("../secret")), ElementsAre());

  auto r = record("with-run");
  r.agent_run_id = "run_1";
  write_store({"1.0", {r}});
  auto loaded = load_transcription_store();
  ASSERT_TRUE(loaded);
  // Loading fills the list from the agent run named by the record, which was saved without
  // screenshots of its own.
  EXPECT_THAT(loaded->records[0].screenshot_paths, ElementsAre("screenshots/a.png", "screenshots/b.png"));
  EXPECT_TRUE(stored().records[0].screenshot_paths.empty());  // the file itself is not rewritten
}

TEST_F(HistoryStore, AppendRefusesAgentRunIdThatIsNotAPlainName) {
  TranscriptionSaveRequest request;
  request.text = "x";
  request.agent_run_id = "../config";
  auto appended = append_transcription_record(config_dir(), request);
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error(), "Invalid agent run id");
  // The id is refused before the store is touched, so not even an empty history file appears.
  EXPECT_FALSE(fs::exists(store_path()));
}

TEST_F(HistoryStore, SaveTaskRunsOnTheBlockingPool) {
  core::runtime::Runtime runtime;
  TranscriptionSaveRequest request;
  request.text = "hello";
  request.audio = wav_of(10);
  // The request is moved into the task and must not be used here afterwards.
  auto saved = runtime.spawn(save_transcription_task(std::move(request)));
  auto result = std::move(saved).join();
  // Two results are nested: the outer one says whether the task finished, the inner one whether
  // the save succeeded.
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << result->error();
  EXPECT_EQ(stored().records.at(0).text, "hello");
}

TEST(HistoryStoreHelpers, StripFailurePrefix) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Blanks are trimmed, and one prefix is removed with either the full-width or the ASCII colon.
  // In the second case the prefix stands twice and the second one stays, as it belongs to the
  // message.
  const Case cases[] = {
      {"  云端转写失败： network down  ", "network down"},
      {"转写失败:转写失败: twice", "转写失败: twice"},
      {"转写失败：x", "x"},
      {"云端转写失败:y", "y"},
      {" plain ", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_transcription_failure_prefix(c.in), c.out) << c.in;
}

TEST(HistoryStoreHelpers, ApplyVoiceInputResultKeepsSpeechFieldsWhenAbsent) {
  TranscriptionRecord r;
  r.asr_provider = "sensevoice";
  r.asr_duration_ms = 5;
  r.ai_model = "old";
  r.error_message = "old error";
  CommitUpdate update;
  update.text = "final";
  update.status = "success";
  apply_voice_input_result(r, update);
  EXPECT_EQ(r.text, "final");
  EXPECT_EQ(r.asr_provider, "sensevoice");
  EXPECT_EQ(r.asr_duration_ms, 5u);
  // Unlike the speech fields, the model and the error are overwritten even when the update has
  // none, so a successful retry does not keep the error of the failed attempt.
  EXPECT_FALSE(r.ai_model);
  EXPECT_FALSE(r.error_message);
  update.asr_provider = "cloud";
  apply_voice_input_result(r, update);
  EXPECT_EQ(r.asr_provider, "cloud");
}

}  // namespace
}  // namespace orvane::history

namespace orvane::history {
namespace {

TEST_F(HistoryStore, EveryHistoryFileAndFolderIsOwnerOnly) {
  TranscriptionSaveRequest request;
  request.text = "x";
  request.audio = testing::wav_of(4);
  auto saved = append_transcription_record(config_dir(), request);
  ASSERT_TRUE(saved);
  auto staged = stage_voice_input_audio(testing::staging_of(testing::wav_of(4)));
  ASSERT_TRUE(staged);
  const fs::path image = generated_image_dir(config_dir()) / "g.png";
  write_text(image, "png");
  // The source image starts open to everybody, so output that took over its mode would be caught
  // by the loop below.
  fs::permissions(image, fs::perms::all);
  OutputHistoryInput output;
  output.attachments.push_back({"g", "image/png", "image", 3, GeneratedImageSource{image}});
  auto output_staged = stage_output_history(config_dir(), "rec", output, {});
  ASSERT_TRUE(output_staged && publish_output_history(config_dir(), "rec", *output_staged));
  // What remains under tmp is removed first, so the check covers the rest of the config directory.
  fs::remove_all(config_dir() / "tmp");
  for (const auto& entry : fs::recursive_directory_iterator(config_dir())) {
    struct stat info{};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    // The mask 0077 tests the group and other bits alone, so 0600 files and 0700 folders both
    // pass.
    EXPECT_EQ(info.st_mode & 0077, 0u) << entry.path();
  }
}

}  // namespace
}  // namespace orvane::history
