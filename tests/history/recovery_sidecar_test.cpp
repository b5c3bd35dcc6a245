#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "core/runtime/runtime.h"
#include "history/recovery_sidecar.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::HistoryTest;
using testing::focus_of;
using testing::staging_of;
using testing::wav_of;

constexpr std::string_view kId = "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c";

struct RecordingLatency : VoiceInputLatencySink {
  std::vector<std::string> lines;
  void phase(std::string_view name, std::chrono::steady_clock::time_point) override {
    lines.push_back("phase " + std::string(name));
  }
  void mark(std::string_view name, std::chrono::steady_clock::time_point) override {
    lines.push_back("mark " + std::string(name));
  }
};

class RecoverySidecar : public HistoryTest {};

TEST_F(RecoverySidecar, StagingWritesAudioAndSidecarOnly) {
  auto latency = std::make_shared<RecordingLatency>();
  const input::FocusInfo focus = focus_of("Editor");
  auto staged = stage_voice_input_audio(staging_of(wav_of(48000), "sensevoice", std::nullopt, focus, latency));
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(staged->status, "processing");
  EXPECT_EQ(staged->text, "正在转写...");
  EXPECT_EQ(staged->duration_ms, 1000u);
  EXPECT_EQ(staged->asr_provider, "sensevoice");
  EXPECT_FALSE(staged->asr_model);
  EXPECT_EQ(staged->focus_info, focus);
  const std::string audio_name = std::to_string(staged->timestamp) + "_" + staged->id + ".wav";
  EXPECT_EQ(staged->audio_file, "recordings/" + audio_name);
  EXPECT_THAT(names_in(config_dir() / "recordings"),
              ElementsAre(".voice-input-" + staged->id + ".pending.json", audio_name));
  EXPECT_FALSE(fs::exists(store_path()));

  auto envelope = read_voice_input_recovery(*voice_input_recovery_path(config_dir(), staged->id));
  ASSERT_TRUE(envelope) << envelope.error();
  EXPECT_EQ(envelope->version, 1u);
  EXPECT_EQ(envelope->record, *staged);
  EXPECT_THAT(latency->lines, ElementsAre("phase protected_recording_dir_ready", "phase protected_audio_written",
                                          "phase protected_recovery_staged", "mark protected_record_committed"));
}

TEST_F(RecoverySidecar, TinyWavIsStillWritten) {
  auto staged = stage_voice_input_audio(staging_of(std::string(10, 'x')));
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->duration_ms, 0u);
  EXPECT_EQ(test::read_file(config_dir() / staged->audio_file), std::string(10, 'x'));
}

TEST_F(RecoverySidecar, FailedSidecarWriteRemovesTheAudioAgain) {
  core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::create_temp);
  auto staged = stage_voice_input_audio(staging_of(wav_of(10)));
  ASSERT_FALSE(staged);
  EXPECT_THAT(names_in(config_dir() / "recordings"), ElementsAre());
}

TEST_F(RecoverySidecar, PathNeedsAUuid) {
  EXPECT_EQ(voice_input_recovery_path(config_dir(), "abc").error(), "Invalid voice-input record id: abc");
  EXPECT_EQ(voice_input_recovery_path(config_dir(), "../0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c").error(),
            "Invalid voice-input record id: ../0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c");
  for (const char* id : {"0B5E6F1C-3A2D-4E8F-9C1B-2D3E4F5A6B7C", "0b5e6f1c3a2d4e8f9c1b2d3e4f5a6b7c",
                         "{0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c}", "urn:uuid:0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c"}) {
    auto path = voice_input_recovery_path(config_dir(), id);
    ASSERT_TRUE(path) << id;
    EXPECT_EQ(path->filename().string(), ".voice-input-" + std::string(id) + ".pending.json");
  }
}

TEST_F(RecoverySidecar, ReaderRefusals) {
  const fs::path path = *voice_input_recovery_path(config_dir(), kId);
  const std::string record = R"({"id":"x","text":"t","timestamp":1,"audio_file":"a","duration_ms":1)";
  struct Case {
    std::string content;
    std::string expected;  // exact, or a prefix when it ends with ": "
  };
  const Case cases[] = {
      {R"({"version":2,"record":)" + record + "}}", "Unsupported voice-input recovery version: 2"},
      {R"({"version":1,"record":)" + record + R"(,"record_type":"voice_assistant"}})",
       "Voice-input recovery contains the wrong record type"},
      {R"({"version":1})", "Failed to parse voice-input recovery: missing field `record`"},
  };
  for (const auto& c : cases) {
    write_text(path, c.content);
    auto read = read_voice_input_recovery(path);
    ASSERT_FALSE(read) << c.content;
    EXPECT_THAT(read.error(), StartsWith(c.expected));
  }
  // A final record and a record without record_type both pass.
  write_text(path, R"({"version":1,"record":)" + record + R"(,"status":"success"}})");
  EXPECT_TRUE(read_voice_input_recovery(path));
}

TEST_F(RecoverySidecar, RewriteReplacesWholeOrKeepsOld) {
  const fs::path path = *voice_input_recovery_path(config_dir(), kId);
  auto first = record(std::string(kId), "processing");
  ASSERT_TRUE(write_voice_input_recovery(path, first));
  const std::string before = test::read_file(path);
  auto second = first;
  second.status = "success";
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::sync);
    auto failed = write_voice_input_recovery(path, second);
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), StartsWith("Failed to sync voice-input recovery: "));
  }
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_THAT(names_in(path.parent_path()), ElementsAre(path.filename().string()));
  ASSERT_TRUE(write_voice_input_recovery(path, second));
  EXPECT_EQ(read_voice_input_recovery(path)->record, second);
}

TEST_F(RecoverySidecar, TaskRunsStagingOnTheBlockingPool) {
  core::runtime::Runtime runtime;
  auto staged = std::move(runtime.spawn(voice_input_recovery_task(staging_of(wav_of(4))))).join();
  ASSERT_TRUE(staged && *staged);
  EXPECT_TRUE(fs::exists(config_dir() / (*staged)->audio_file));
}

}  // namespace
}  // namespace orvane::history
