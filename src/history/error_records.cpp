/*
 * Keeps failed recognitions in the history as error records with their audio, and overwrites the
 * outcome fields of a stored record. save_asr_error_record picks the route: a protected record
 * goes to its finaliser, otherwise the samples pass through the save task to the blocking save,
 * and the new record is then announced as an event. The two functions that change the store take
 * its lock themselves and contain no suspension point, so the lock is not held across an await.
 */
#include "history/error_records.h"

#include "audio/pcm/wav.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "core/uuid.h"
#include "history/file_io.h"
#include "history/history_events.h"
#include "history/live_store.h"
#include "log/log.h"

namespace orvane::history {

Result<TranscriptionRecord> save_error_transcription_with_audio(const fs::path& config_dir,
                                                                const std::vector<std::int16_t>& samples,
                                                                const std::string& error_message,
                                                                const std::optional<input::FocusInfo>& focus_info) {
  // Held from before the audio is written until the record is stored, so a full clear, which takes
  // the same lock, cannot remove the file in between.
  std::lock_guard hold(history_store_lock());
  const fs::path recordings = config_dir / kRecordingsDir;
  if (auto made = create_private_dirs(recordings); !made)
    return fail("Failed to create recordings directory: " + made.error());
  const std::string id = core::uuid_v4();
  auto seconds = unix_seconds_now();
  if (!seconds) return fail(seconds.error());
  const std::string file_name = id + ".wav";
  // The audio is written before the record, so a failed write returns with the store untouched and
  // no record names a file that was not saved.
  if (auto written = write_record_audio(recordings / file_name, audio::write_wav_i16(samples, 48000)); !written)
    return fail("Failed to save audio file: " + written.error());
  TranscriptionRecord record;
  record.id = id;
  // The text is the message after prefix stripping, while error_message below keeps it whole.
  record.text = strip_transcription_failure_prefix(error_message);
  record.timestamp = *seconds;
  record.audio_file = std::string(kRecordingsDir) + "/" + file_name;
  // The count is widened to 64 bits before it is multiplied, as a 32-bit product would overflow
  // after about 89 seconds of audio. 72000 samples give 72000000 / 48000 = 1500 ms; fractions are
  // cut off.
  record.duration_ms = static_cast<std::uint32_t>(static_cast<std::uint64_t>(samples.size()) * 1000 / 48000);
  record.status = "error";
  record.error_message = error_message;
  record.focus_info = focus_info;
  record.record_type = std::string(kVoiceInput);
  if (auto changed = change_history(config_dir, {StoreChange::put(record)}); !changed) return fail(changed.error());
  log::info(kLogTarget, "[Transcription] Saved error record");
  return record;
}

boost::asio::awaitable<Result<TranscriptionRecord>> save_error_transcription_task(std::vector<std::int16_t> samples,
                                                                                  std::string error_message,
                                                                                  std::optional<input::FocusInfo> focus_info) {
  // The job takes over the samples, message and focus info by move, so it does not depend on the
  // coroutine's parameters while it runs.
  auto job = [samples = std::move(samples), error_message = std::move(error_message),
              focus_info = std::move(focus_info)]() -> Result<TranscriptionRecord> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    return save_error_transcription_with_audio(*config_dir, samples, error_message, focus_info);
  };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Error transcription save task failed: ") + failure.what());
  }
}

boost::asio::awaitable<void> save_asr_error_record(AsrErrorRecord failure) {
  // Releases the activity claim on every way out, exceptions included, and only after the awaited
  // work has ended. The reference stays valid because the by-value parameter lives as long as the
  // coroutine.
  struct ReleaseClaim {
    std::shared_ptr<ActivityClaim>& claim;
    ~ReleaseClaim() {
      if (claim) claim->release();
      claim.reset();
    }
  } release{failure.activity_claim};
  // With a protected id no second record is created, even if samples are present. With neither id
  // nor samples nothing is stored and the claim is simply released.
  if (failure.protected_record_id) {
    if (failure.finalize_protected)
      co_await failure.finalize_protected(failure.error_message, *failure.protected_record_id);
  } else if (failure.samples) {
    auto saved = co_await save_error_transcription_task(std::move(*failure.samples), failure.error_message,
                                                        failure.focus_info);
    if (!saved) {
      log::error(kLogTarget, "[VoiceInput] Failed to save ASR error record: {}", saved.error());
    } else {
      // Sent only after a successful save, so the event carries a record that is in the store.
      emit_record_event(failure.main_window_events, kTranscriptionAdded, *saved);
    }
  }
}

Result<TranscriptionRecord> update_transcription_record(const CommitUpdate& update, const std::string& id) {
  // One lock spans the read and the write, so no change made under it in between is lost.
  std::lock_guard hold(history_store_lock());
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  auto found = existing_history_record(*config_dir, id);
  if (!found) return fail(found.error());
  // Starting from the stored record keeps what the update does not carry, such as the audio file,
  // timestamp and screenshots.
  TranscriptionRecord record = std::move(*found);
  record.ai_duration_ms = update.ai_duration_ms;
  record.asr_duration_ms = update.asr_duration_ms;
  record.ai_token_usage = update.ai_token_usage;
  record.text = update.text;
  record.status = update.status;
  record.original_text = update.original_text;
  record.normalized_text = update.normalized_text;
  record.ai_corrected_text = update.ai_corrected_text;
  record.ai_model = update.ai_model;
  record.asr_provider = update.asr_provider;
  record.asr_model = update.asr_model;
  record.error_message = update.error_message;
  // Copied first because the record itself is moved into the store change, and the log line and
  // the caller still need it.
  TranscriptionRecord copy = record;
  if (auto changed = change_history(*config_dir, {StoreChange::put(std::move(record))}); !changed)
    return fail(changed.error());
  log::info(kLogTarget, "Updated transcription {}: {} characters", id, core::count_chars(copy.text));
  return copy;
}

}  // namespace orvane::history
