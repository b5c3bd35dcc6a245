/*
 * Stores a voice-assistant run as a history record built from its recorded audio, and later adds a
 * screenshot to that record. Both functions hold the history store lock from their first file or
 * store access until the store has taken the change, so a record read here is not changed by
 * another holder of the lock before it is written back. The id given by the audio step is the key
 * under which the record is found again.
 */
#include "history/assistant_records.h"

#include <mutex>
#include <system_error>

#include "history/live_store.h"
#include "history/store.h"
#include "log/log.h"

namespace orvane::history {

Result<TranscriptionRecord> create_assistant_processing_record(const std::filesystem::path& config_dir,
                                                               AssistantProcessingRecord values) {
  std::lock_guard hold(history_store_lock());
  auto audio = write_new_record_audio(config_dir, values.wav);
  if (!audio) return fail(audio.error());

  TranscriptionRecord record;
  // Id, timestamp and file name all come from the one audio result, so the record names exactly
  // the file just written.
  record.id = audio->id;
  record.text = std::string(kAssistantProcessingLabel);
  record.timestamp = audio->timestamp;
  record.audio_file = audio->audio_file;
  // The byte count is enough because the format is fixed: after the 44-byte header, one second
  // takes 48000 * 2 = 96000 bytes.
  record.duration_ms = wav_duration_ms(values.wav.size());
  record.status = "processing";
  record.record_type = std::string(kVoiceAssistant);
  record.voice_instruction = std::move(values.voice_instruction);
  record.asr_duration_ms = values.asr_duration_ms;
  record.asr_provider = std::move(values.asr_provider);
  record.asr_model = std::move(values.asr_model);
  record.focus_info = std::move(values.focus_info);
  record.output_summary = new_pending_output_summary();
  // The store refused the record: its audio would be a file nothing names.
  if (auto changed = change_history(config_dir, {StoreChange::put(record)}); !changed) {
    std::error_code ignored;
    fs::remove(audio->path, ignored);
    return fail(changed.error());
  }
  log::info(kLogTarget, "[Transcription] Created voice assistant processing record: {}", record.id);
  return record;
}

Result<ScreenshotAttach> attach_assistant_screenshot(const std::filesystem::path& config_dir, std::string_view id,
                                                     std::string screenshot_path) {
  std::lock_guard hold(history_store_lock());
  auto found = existing_history_record(config_dir, id);
  if (!found) return fail(found.error());
  // The status is copied before the record is moved from, so a skipped attach can still report it.
  ScreenshotAttach attach{std::nullopt, found->status};
  // A record with status "error", for instance, returns here as a success with no record and no
  // store write.
  if (found->status != "processing" && found->status != "cancelled") return attach;
  TranscriptionRecord record = std::move(*found);
  record.screenshot_path = std::move(screenshot_path);
  // The new path must already be set, because the list is collected from it and the run id.
  record.screenshot_paths = collect_record_artifact_paths(config_dir, record.screenshot_path, record.agent_run_id);
  if (auto changed = change_history(config_dir, {StoreChange::put(record)}); !changed) return fail(changed.error());
  log::info(kLogTarget, "[Transcription] Attached screenshot to voice assistant record {}", record.id);
  // Filled in only after the store took the change, so a record in the result is one that was
  // written.
  attach.record = std::move(record);
  return attach;
}

}  // namespace orvane::history
