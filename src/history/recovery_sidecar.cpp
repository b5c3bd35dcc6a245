#include "history/recovery_sidecar.h"

#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "core/uuid.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/path_ids.h"
#include "history/records_json.h"
#include "history/store.h"
#include "json/record.h"
#include "log/log.h"

namespace orvane::json {
template <>
struct RecordTraits<history::VoiceInputRecoveryEnvelope> {
  using T = history::VoiceInputRecoveryEnvelope;
  static constexpr std::string_view name = "VoiceInputRecoveryEnvelope";
  static constexpr auto fields = std::tuple{field("version", &T::version), field("record", &T::record)};
};
}  // namespace orvane::json

namespace orvane::history {

namespace {

using Clock = std::chrono::steady_clock;

constexpr AtomicWriteWording kSidecarWording{
    .no_parent = "Voice-input recovery path has no parent directory",
    .create = "Failed to create voice-input recovery file: ",
    .write = "Failed to write voice-input recovery: ",
    .sync = "Failed to sync voice-input recovery: ",
    .replace = "Failed to replace voice-input recovery atomically: ",
};

constexpr AtomicWriteWording kAudioWording{
    .no_parent = "Failed to create temporary audio file: no parent directory",
    .create = "Failed to create temporary audio file: ",
    .write = "Failed to write temporary audio file: ",
    .sync = "Failed to sync temporary audio file: ",
    .replace = "Failed to persist protected audio atomically: ",
};

}  // namespace

Result<fs::path> voice_input_recovery_path(const fs::path& config_dir, std::string_view id) {
  if (!is_uuid_text(id)) return fail("Invalid voice-input record id: " + std::string(id));
  return config_dir / kRecordingsDir / (".voice-input-" + std::string(id) + ".pending.json");
}

bool is_voice_input_recovery_name(std::string_view name) {
  return name.starts_with(".voice-input-") && name.ends_with(".pending.json");
}

Result<void> write_voice_input_recovery(const fs::path& path, const TranscriptionRecord& record) {
  if (!path.has_parent_path()) return fail(std::string(kSidecarWording.no_parent));
  if (auto made = create_private_dirs(path.parent_path()); !made)
    return fail("Failed to create recordings directory: " + made.error());
  const std::string text = json::write_pretty(VoiceInputRecoveryEnvelope{1, record});
  return replace_file_atomically(path, text, "voice-input-recovery", kSidecarWording, "sidecar");
}

Result<VoiceInputRecoveryEnvelope> read_voice_input_recovery(const fs::path& path) {
  auto text = read_file_bytes(path);
  if (!text) return fail("Failed to read voice-input recovery: " + text.error());
  auto envelope = json::read_text<VoiceInputRecoveryEnvelope>(*text);
  if (!envelope) return fail("Failed to parse voice-input recovery: " + envelope.error());
  if (envelope->version != 1)
    return fail("Unsupported voice-input recovery version: " + std::to_string(envelope->version));
  if (envelope->record.record_type != kVoiceInput) return fail("Voice-input recovery contains the wrong record type");
  return envelope;
}

Result<TranscriptionRecord> stage_voice_input_audio(VoiceInputStaging staging) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  VoiceInputLatencySink* latency = staging.latency.get();

  auto step_start = Clock::now();
  const fs::path recordings = *config_dir / kRecordingsDir;
  if (auto made = create_private_dirs(recordings); !made)
    return fail("Failed to create recordings directory: " + made.error());
  if (latency) latency->phase("protected_recording_dir_ready", step_start);

  auto seconds = unix_seconds_now();
  if (!seconds) return fail(seconds.error());
  const std::string id = core::uuid_v4();
  const std::string audio_name = std::to_string(*seconds) + "_" + id + ".wav";

  step_start = Clock::now();
  const fs::path audio_path = recordings / audio_name;
  if (auto written = replace_file_atomically(audio_path, staging.wav, "voice-input-audio", kAudioWording, "audio");
      !written)
    return fail(written.error());
  if (latency) latency->phase("protected_audio_written", step_start);
  fault_point("stage.audio_written");

  TranscriptionRecord record;
  record.id = id;
  record.text = transcribing_placeholder_text();
  record.timestamp = *seconds;
  record.audio_file = std::string(kRecordingsDir) + "/" + audio_name;
  record.duration_ms = wav_duration_ms(staging.wav.size());
  record.status = "processing";
  record.record_type = std::string(kVoiceInput);
  record.asr_provider = std::move(staging.asr_provider);
  record.asr_model = std::move(staging.asr_model);
  record.focus_info = std::move(staging.focus_info);

  auto sidecar = voice_input_recovery_path(*config_dir, id);
  if (!sidecar) return fail(sidecar.error());
  step_start = Clock::now();
  if (auto written = write_voice_input_recovery(*sidecar, record); !written) {
    std::error_code error;
    if (!fs::remove(audio_path, error) && error)
      log::warn(kLogTarget, "[Transcription] Failed to remove orphan protected audio after recovery write failure: {}",
                core::system_error_text(error));
    return fail(written.error());
  }
  if (latency) {
    latency->phase("protected_recovery_staged", step_start);
    latency->mark("protected_record_committed", Clock::now());
  }
  log::info(kLogTarget, "[Transcription] Staged voice input recovery: {}", id);
  return record;
}

boost::asio::awaitable<Result<TranscriptionRecord>> voice_input_recovery_task(VoiceInputStaging staging) {
  auto job = [staging = std::move(staging)]() mutable { return stage_voice_input_audio(std::move(staging)); };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Voice-input recovery task failed: ") + failure.what());
  }
}

}  // namespace orvane::history
