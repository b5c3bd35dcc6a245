#include "history/voice_input_commit.h"

#include <algorithm>
#include <vector>

#include "core/config_dir.h"
#include "core/system_error.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/recovery_sidecar.h"
#include "log/log.h"

namespace orvane::history {

namespace {

using CommitResult = Result<std::optional<TranscriptionRecord>>;

TranscriptionRecord* find_record(TranscriptionStore& store, std::string_view id) {
  for (auto& record : store.records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

// Reads transcriptions.json, which must exist.
Result<TranscriptionStore> read_existing_store(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return fail("Transcriptions file not found");
  auto text = read_file_bytes(path);
  if (!text) return fail("Failed to read transcriptions: " + text.error());
  auto store = read_store(*text);
  if (!store) return fail("Failed to parse transcriptions: " + store.error());
  return store;
}

CommitResult direct_commit(const fs::path& config_dir, std::string_view id, const CommitUpdate& update) {
  const fs::path path = transcriptions_path(config_dir);
  auto store = read_existing_store(path);
  if (!store) return fail(store.error());
  TranscriptionRecord* record = find_record(*store, id);
  if (!record) return fail("Record not found: " + std::string(id));
  if (record->record_type != kVoiceInput) return fail("Record is not a voice_input: " + std::string(id));
  if (record->status != "processing") {
    log::info(kLogTarget, "[Transcription] Voice input record {} already finalized as {}", id, record->status);
    return std::nullopt;
  }
  apply_voice_input_result(*record, update);
  if (auto written = write_transcriptions_atomic(path, *store); !written) return fail(written.error());
  log::info(kLogTarget, "[Transcription] Finalized voice input record {} as {}", id, record->status);
  return *record;
}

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

struct StalePass {
  std::string_view record_type;
  void (*finalize)(TranscriptionRecord&);
  const char* log_format;
};

void mark_assistant_interrupted(TranscriptionRecord& record) {
  record.text = std::string(kAssistantInterruptedNotice);
  record.error_message = std::string(kAssistantInterruptedNotice);
  record.status = "error";
  record.output_summary = summary_only_output_summary(record.text, record.status);
}

Result<std::size_t> finalize_stale_records(const StalePass& pass) {
  std::lock_guard hold(history_store_lock());
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const fs::path path = transcriptions_path(*config_dir);
  std::error_code error;
  if (!fs::exists(path, error)) return 0;
  auto store = read_existing_store(path);
  if (!store) return fail(store.error());
  std::size_t changed = 0;
  for (auto& record : store->records) {
    if (record.record_type == pass.record_type && record.status == "processing") {
      pass.finalize(record);
      ++changed;
    }
  }
  if (changed == 0) return 0;
  if (auto written = write_transcriptions_atomic(path, *store); !written) return fail(written.error());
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
  if (staged.id != id)
    return fail("Voice-input recovery id mismatch: expected " + std::string(id) + ", got " + staged.id);
  if (staged.status != "processing") {
    log::info(kLogTarget, "[Transcription] Voice input recovery {} already finalized as {}", id, staged.status);
    return std::nullopt;
  }
  apply_voice_input_result(staged, update);
  fault_point("commit.before_sidecar_rewrite");
  if (auto written = write_voice_input_recovery(*sidecar, staged); !written) return fail(written.error());
  fault_point("commit.sidecar_rewritten");

  const fs::path path = transcriptions_path(config_dir);
  auto store = parse_transcription_store(path);
  if (!store) return fail(store.error());
  if (TranscriptionRecord* existing = find_record(*store, id)) {
    if (existing->record_type != kVoiceInput) return fail("Record is not a voice_input: " + std::string(id));
    if (existing->status != "processing") {
      remove_sidecar(*sidecar, true, id);
      return std::nullopt;
    }
    *existing = staged;
  } else {
    store->records.insert(store->records.begin(), staged);
  }
  if (auto written = write_transcriptions_atomic(path, *store); !written) return fail(written.error());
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
    if (!name.starts_with(".voice-input-") || !name.ends_with(".pending.json")) continue;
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
    auto expected = voice_input_recovery_path(*config_dir, envelope->record.id);
    if (!expected || *expected != path) {
      log::warn(kLogTarget, "[Transcription] Leaving mismatched voice-input recovery in place: {}", path.string());
      continue;
    }
    if (envelope->record.status == "processing") mark_no_text(envelope->record);
    recovered.push_back({path, std::move(envelope->record)});
  }
  if (error) return fail("Failed to inspect recovery entry: " + core::system_error_text(error));
  if (recovered.empty()) return 0;

  std::stable_sort(recovered.begin(), recovered.end(),
                   [](const Recovered& a, const Recovered& b) { return a.record.timestamp < b.record.timestamp; });
  const fs::path store_path = transcriptions_path(*config_dir);
  auto store = parse_transcription_store(store_path);
  if (!store) return fail(store.error());
  bool changed = false;
  for (const auto& item : recovered) {
    if (TranscriptionRecord* existing = find_record(*store, item.record.id)) {
      if (existing->record_type == kVoiceInput && existing->status == "processing") {
        *existing = item.record;
        changed = true;
      }
    } else {
      store->records.insert(store->records.begin(), item.record);
      changed = true;
    }
  }
  if (changed) {
    if (auto written = write_transcriptions_atomic(store_path, *store); !written) return fail(written.error());
  }
  for (const auto& item : recovered) {
    if (!fs::remove(item.path, error) && error)
      log::warn(kLogTarget, "[Transcription] Failed to remove recovered voice-input sidecar {}: {}",
                item.path.string(), core::system_error_text(error));
  }
  log::info(kLogTarget, "[Transcription] Reconciled {} staged voice-input recovery record(s)", recovered.size());
  return recovered.size();
}

Result<std::size_t> finalize_stale_voice_input_records() {
  return finalize_stale_records(
      {kVoiceInput, &mark_no_text, "[Transcription] Reconciled {} stale voice input processing record(s)"});
}

Result<std::size_t> reconcile_stale_voice_assistant_records() {
  return finalize_stale_records({kVoiceAssistant, &mark_assistant_interrupted,
                                 "[Transcription] Reconciled {} stale voice assistant processing record(s)"});
}

}  // namespace orvane::history
