/*
 * Commits finished voice-input results to the history and repairs records left in "processing" by
 * an interrupted run. A commit with a sidecar writes the final result there first, then to the
 * history, and deletes the sidecar last, so an interruption at any step leaves something the
 * start-up passes can finish from. Without a sidecar the history record is updated directly.
 * Status "processing" is the shared gate: a record with any other status is final and is not
 * overwritten. Each public entry point takes the history store lock, so its check of the status
 * and its write belong together.
 */
#include "history/voice_input_commit.h"

#include <algorithm>
#include <vector>

#include "core/config_dir.h"
#include "core/system_error.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/live_store.h"
#include "history/recovery_sidecar.h"
#include "log/log.h"

namespace orvane::history {

namespace {

using CommitResult = Result<std::optional<TranscriptionRecord>>;

// Commit path for a record without a sidecar; the caller already holds the store lock. A missing
// record or another record type is an error, while an already final record gives an empty result
// and no write.
CommitResult direct_commit(const fs::path& config_dir, std::string_view id, const CommitUpdate& update) {
  auto record = existing_history_record(config_dir, id);
  if (!record) return fail(record.error());
  if (record->record_type != kVoiceInput) return fail("Record is not a voice_input: " + std::string(id));
  if (record->status != "processing") {
    log::info(kLogTarget, "[Transcription] Voice input record {} already finalized as {}", id, record->status);
    return std::nullopt;
  }
  apply_voice_input_result(*record, update);
  if (auto written = change_history(config_dir, {StoreChange::put(*record)}); !written) return fail(written.error());
  log::info(kLogTarget, "[Transcription] Finalized voice input record {} as {}", id, record->status);
  return std::move(*record);
}

// fs::remove returns false without an error when the file is already gone, which counts as success
// here. A real failure is only logged, because the history already holds a final record: the next
// recover_staged_voice_inputs finds that record, leaves it alone and tries the deletion again.
// `redundant` only selects the message.
void remove_sidecar(const fs::path& path, bool redundant, std::string_view id) {
  std::error_code error;
  if (fs::remove(path, error) || !error) return;
  if (redundant) {
    log::warn(kLogTarget, "[Transcription] Failed to remove redundant voice-input recovery {}: {}", id,
              core::system_error_text(error));
  } else {
    log::warn(kLogTarget, "[Transcription] Failed to remove committed voice-input recovery {}: {}", id,
              core::system_error_text(error));
  }
}

void mark_no_text(TranscriptionRecord& record) {
  record.text = std::string(kNoTextNotice);
  record.error_message = std::string(kNoTextNotice);
  record.status = "empty";
}

// What differs between the two stale passes. `log_format` is parsed at run time, so the compiler
// does not check it; it needs exactly one placeholder, for the number of changed records.
struct StalePass {
  std::string_view record_type;
  void (*finalize)(TranscriptionRecord&);
  const char* log_format;
};

// The summary is built from the record's text and status, so both must be set before it.
void mark_assistant_interrupted(TranscriptionRecord& record) {
  record.text = std::string(kAssistantInterruptedNotice);
  record.error_message = std::string(kAssistantInterruptedNotice);
  record.status = "error";
  record.output_summary = summary_only_output_summary(record.text, record.status);
}

// Collects edited copies during the visit and writes them in one change afterwards, since the
// visitor sees the records as const. The marks filter keeps records that are not processing from
// being parsed at all. With no match nothing is written and the result is 0.
Result<std::size_t> finalize_stale_records(const StalePass& pass) {
  std::lock_guard hold(history_store_lock());
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  std::vector<StoreChange> changes;
  auto read = read_history(*config_dir, [&](const LiveHistory& history) {
    history.records.visit([](const RecordMarks& marks) { return marks.processing; },
                          [&](const TranscriptionRecord& record) {
                            if (record.record_type != pass.record_type) return;
                            changes.push_back(StoreChange::put(record));
                            pass.finalize(changes.back().record);
                          });
  });
  if (!read) return fail(read.error());
  if (changes.empty()) return 0;
  // Counted before the list is moved into change_history.
  const std::size_t changed = changes.size();
  if (auto written = change_history(*config_dir, std::move(changes)); !written) return fail(written.error());
  log::info(kLogTarget, fmt::runtime(pass.log_format), changed);
  return changed;
}

}  // namespace

CommitResult commit_voice_input_record(const fs::path& config_dir, std::string_view id, const CommitUpdate& update) {
  std::lock_guard hold(history_store_lock());
  auto sidecar = voice_input_recovery_path(config_dir, id);
  if (!sidecar || !entry_exists(*sidecar)) return direct_commit(config_dir, id, update);

  auto envelope = read_voice_input_recovery(*sidecar);
  if (!envelope) return fail(envelope.error());
  TranscriptionRecord& staged = envelope->record;
  // A sidecar holding another id would otherwise put this result on the wrong record.
  if (staged.id != id)
    return fail("Voice-input recovery id mismatch: expected " + std::string(id) + ", got " + staged.id);
  if (staged.status != "processing") {
    log::info(kLogTarget, "[Transcription] Voice input recovery {} already finalized as {}", id, staged.status);
    return std::nullopt;
  }
  apply_voice_input_result(staged, update);
  fault_point("commit.before_sidecar_rewrite");
  // From here on the result survives an interruption: if the history write below does not happen,
  // recover_staged_voice_inputs finds a final sidecar and moves it into the history.
  if (auto written = write_voice_input_recovery(*sidecar, staged); !written) return fail(written.error());
  fault_point("commit.sidecar_rewritten");

  auto existing = find_history_record(config_dir, id);
  if (!existing) return fail(existing.error());
  if (*existing) {
    if ((*existing)->record_type != kVoiceInput) return fail("Record is not a voice_input: " + std::string(id));
    // A final history record wins over the staged one, so the sidecar has no further use.
    if ((*existing)->status != "processing") {
      remove_sidecar(*sidecar, true, id);
      return std::nullopt;
    }
  }
  // In place of a "processing" record, or first when there is none.
  if (auto written = change_history(config_dir, {StoreChange::put(staged)}); !written) return fail(written.error());
  fault_point("commit.history_written");
  remove_sidecar(*sidecar, false, id);
  fault_point("commit.sidecar_removed");
  log::info(kLogTarget, "[Transcription] Committed staged voice input record {} as {}", id, staged.status);
  return staged;
}

Result<std::size_t> recover_staged_voice_inputs() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  std::lock_guard hold(history_store_lock());
  const fs::path recordings = *config_dir / kRecordingsDir;
  std::error_code error;
  if (!fs::exists(recordings, error)) return 0;
  fs::directory_iterator entries(recordings, error);
  if (error) return fail("Failed to list voice-input recoveries: " + core::system_error_text(error));

  struct Recovered {
    fs::path path;
    TranscriptionRecord record;
  };
  std::vector<Recovered> recovered;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return fail("Failed to inspect recovery entry: " + core::system_error_text(error));
    const fs::path path = entries->path();
    const std::string name = path.filename().string();
    if (!is_voice_input_recovery_name(name)) continue;
    // symlink_status does not follow links, so a link is seen as a link and skipped rather than
    // read through.
    const auto status = fs::symlink_status(path, error);
    if (error) return fail("Failed to inspect voice-input recovery: " + core::system_error_text(error));
    if (status.type() == fs::file_type::directory || status.type() == fs::file_type::symlink) {
      log::warn(kLogTarget, "[Transcription] Ignoring unsupported voice-input recovery path: {}", path.string());
      continue;
    }
    auto envelope = read_voice_input_recovery(path);
    if (!envelope) {
      log::warn(kLogTarget, "[Transcription] Leaving unreadable voice-input recovery in place: {} ({})",
                path.string(), envelope.error());
      continue;
    }
    // The file name must be the one its record's id maps to. A copied or renamed sidecar is left
    // where it is, so it can neither replace another record nor be deleted below.
    auto expected = voice_input_recovery_path(*config_dir, envelope->record.id);
    if (!expected || *expected != path) {
      log::warn(kLogTarget, "[Transcription] Leaving mismatched voice-input recovery in place: {}", path.string());
      continue;
    }
    // Still "processing" means the run ended before a result was staged, so the record is closed
    // with the no-text notice.
    if (envelope->record.status == "processing") mark_no_text(envelope->record);
    recovered.push_back({path, std::move(envelope->record)});
  }
  // A failed increment turns the iterator into the end iterator and leaves the loop, so its error
  // has to be checked here too.
  if (error) return fail("Failed to inspect recovery entry: " + core::system_error_text(error));
  if (recovered.empty()) return 0;

  // A record new to the history goes to the front, so the oldest is put first: times 1, 2, 3 end
  // up as 3, 2, 1, newest first.
  std::stable_sort(recovered.begin(), recovered.end(),
                   [](const Recovered& a, const Recovered& b) { return a.record.timestamp < b.record.timestamp; });
  std::vector<StoreChange> changes;
  for (const auto& item : recovered) {
    auto existing = find_history_record(*config_dir, item.record.id);
    if (!existing) return fail(existing.error());
    if (!*existing || ((*existing)->record_type == kVoiceInput && (*existing)->status == "processing"))
      changes.push_back(StoreChange::put(item.record));
  }
  // Sidecars are deleted only after this write succeeds; on failure all of them stay for the next
  // start.
  if (auto written = change_history(*config_dir, std::move(changes)); !written) return fail(written.error());
  for (const auto& item : recovered) {
    if (!fs::remove(item.path, error) && error)
      log::warn(kLogTarget, "[Transcription] Failed to remove recovered voice-input sidecar {}: {}",
                item.path.string(), core::system_error_text(error));
  }
  log::info(kLogTarget, "[Transcription] Reconciled {} staged voice-input recovery record(s)", recovered.size());
  // Counts sidecars handled, not records written: with three sidecars, one of them already final
  // in the history, two records are put and 3 is returned.
  return recovered.size();
}

// Must run after recover_staged_voice_inputs. Run first, it would make a record "empty" whose
// result still waits in a sidecar, and recovery would then take the record as final and delete
// that sidecar.
Result<std::size_t> finalize_stale_voice_input_records() {
  return finalize_stale_records(
      {kVoiceInput, &mark_no_text, "[Transcription] Reconciled {} stale voice input processing record(s)"});
}

Result<std::size_t> reconcile_stale_voice_assistant_records() {
  return finalize_stale_records({kVoiceAssistant, &mark_assistant_interrupted,
                                 "[Transcription] Reconciled {} stale voice assistant processing record(s)"});
}

}  // namespace orvane::history
