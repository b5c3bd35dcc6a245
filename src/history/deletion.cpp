/*
 * Deletes one history record with the files it names, or empties the whole history, holding the
 * store lock throughout. Both follow the same order: recovery sidecars, then the store, then
 * audio, screenshots, agent runs and generated outputs. A failure up to the store step ends the
 * call, whereas by the later steps the history itself has already changed. A full clear therefore
 * lists the scopes it could not remove instead of failing, and fault points sit between the steps.
 */
#include "history/deletion.h"

#include <optional>

#include "agent_records/run_store.h"
#include "core/atomic_file.h"
#include "core/system_error.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/live_store.h"
#include "history/output/output_removal.h"
#include "history/owned_files.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "json/record.h"
#include "log/log.h"

namespace orvane::json {
template <>
struct RecordTraits<history::HistoryClearResult> {
  using T = history::HistoryClearResult;
  static constexpr std::string_view name = "HistoryClearResult";
  static constexpr auto fields =
      std::tuple{field("partial_success", &T::partial_success), field("failed_scopes", &T::failed_scopes)};
};
// Pairs with the extern template declaration in the header, which keeps other files from
// instantiating the codec; without this line they would not link.
template struct RecordCodec<history::HistoryClearResult>;
}  // namespace orvane::json

namespace orvane::history {

namespace {

constexpr std::string_view kMaintenanceTarget = "orvane_desktop_lib::recording_maintenance";

// The checks that come before anything is changed: "recordings" must be a
// real directory holding plain files only.
Result<void> check_recordings_dir(const fs::path& recordings) {
  std::error_code error;
  // A missing folder passes, as it holds nothing to check. The type is tested before the error
  // code is looked at, because a missing path can set that code as well.
  if (fs::symlink_status(recordings, error).type() == fs::file_type::not_found) return {};
  const auto status = fs::symlink_status(recordings, error);
  if (error) return fail("Failed to inspect recordings directory: " + core::system_error_text(error));
  // symlink_status does not follow links, so a link to a directory has the type symlink and is
  // refused here.
  if (status.type() != fs::file_type::directory) return fail("Recordings directory is not a real local directory");
  fs::directory_iterator entries(recordings, error);
  if (error) return fail("Failed to list recordings directory: " + core::system_error_text(error));
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return fail("Failed to inspect recording entry: " + core::system_error_text(error));
    const auto type = entries->symlink_status(error).type();
    if (error) return fail("Failed to inspect recording file: " + core::system_error_text(error));
    // A single subfolder or link stops the whole clear while the history and its files are still
    // in place.
    if (type == fs::file_type::directory || type == fs::file_type::symlink)
      return fail("Recordings directory contains an unsupported non-file entry: " + entries->path().string());
  }
  // An increment that fails can turn the iterator into the end iterator and so leave the loop,
  // which is why the error is looked at once more.
  if (error) return fail("Failed to inspect recording entry: " + core::system_error_text(error));
  return {};
}

Result<void> remove_recovery_sidecars(const fs::path& recordings) {
  std::error_code error;
  for (fs::directory_iterator entries(recordings, error), end; !error && entries != end; entries.increment(error)) {
    // The other files stay for now; they go with the whole folder once the store is empty.
    if (!is_voice_input_recovery_name(entries->path().filename().string())) continue;
    std::error_code removal;
    // For an entry that is already gone, remove returns false without setting an error, so only a
    // set code counts as a failure.
    if (!fs::remove(entries->path(), removal) && removal)
      return fail("Failed to remove voice-input recovery: " + core::system_error_text(removal));
  }
  return {};
}

// Removes a scope folder; a link in its place is removed as a link.
Result<void> remove_scope_dir(const fs::path& dir) {
  std::error_code error;
  if (fs::symlink_status(dir, error).type() == fs::file_type::not_found) return {};
  fs::remove_all(dir, error);
  if (error) return fail(core::system_error_text(error));
  return {};
}

}  // namespace

Result<void> delete_transcription_record(const fs::path& config_dir, std::string_view id) {
  std::lock_guard hold(history_store_lock());
  // An id the store does not know is no error at this point: the record may exist in a recovery
  // sidecar alone.
  auto stored = find_history_record(config_dir, id);
  if (!stored) return fail(stored.error());

  // The record can exist twice, in the store and in a sidecar, and either copy may be absent. With
  // both absent the function succeeds without touching a file.
  std::optional<TranscriptionRecord> staged;
  const auto sidecar = voice_input_recovery_path(config_dir, id);
  if (sidecar && entry_exists(*sidecar)) {
    auto envelope = read_voice_input_recovery(*sidecar);
    if (!envelope) return fail(envelope.error());
    // The envelope must carry the requested id, since its audio file is deleted below and could
    // otherwise belong to another record.
    if (envelope->record.id != id)
      return fail("Voice-input recovery id mismatch: expected " + std::string(id) + ", got " + envelope->record.id);
    staged = std::move(envelope->record);
  }
  std::optional<TranscriptionRecord> removed = std::move(*stored);
  if (staged) {
    // The sidecar goes first: left behind, it would bring the record back at
    // the next start.
    std::error_code error;
    if (!fs::remove(*sidecar, error) && error)
      return fail("Failed to remove voice-input recovery: " + core::system_error_text(error));
    fault_point("delete.sidecar_removed");
  }
  if (!staged && !removed) return {};

  if (removed) {
    // The record leaves the store before its files do, so a failed write
    // never leaves a record whose audio is gone.
    if (auto written = change_history(config_dir, {StoreChange::remove(std::string(id))}); !written)
      return fail(written.error());
    fault_point("delete.store_written");
  }
  if (staged) remove_owned_file(config_dir, staged->audio_file, kRecordingsDir);
  // Both copies usually need one removal only if they name the same file: with "recordings/a.wav"
  // in each, the line above removes it and this one is skipped. With different names both files
  // go.
  if (removed && (!staged || removed->audio_file != staged->audio_file))
    remove_owned_file(config_dir, removed->audio_file, kRecordingsDir);
  // A record that was only staged is finished here; screenshots, agent run and outputs are
  // followed from the stored copy.
  if (!removed) return {};
  fault_point("delete.audio_removed");

  std::vector<std::string> screenshots = removed->screenshot_paths;
  if (removed->screenshot_path) push_unique_path(screenshots, *removed->screenshot_path);
  for (const auto& path : screenshots) {
    // Only relative paths under the screenshots folder without ".." are passed on:
    // "screenshots/a.png" is, "screenshots/../a.png" is not.
    if (path.starts_with("screenshots/") && path.find("..") == std::string::npos)
      remove_owned_file(config_dir, path, kScreenshotsDir);
  }
  if (removed->agent_run_id) agent::delete_agent_run_sidecar(config_dir, *removed->agent_run_id);
  // This result becomes that of the whole call, so an error here can be returned although the
  // record has already left the store.
  return delete_output_history(config_dir, id);
}

Result<HistoryClearResult> recordings_maintenance(const fs::path& config_dir) {
  std::lock_guard hold(history_store_lock());
  // The empty callback makes this a pure test of whether the history can be read; if not, the
  // clear stops before anything is deleted.
  if (auto readable = read_history(config_dir, [](const LiveHistory&) {}); !readable) return fail(readable.error());
  const fs::path recordings = config_dir / kRecordingsDir;
  if (auto checked = check_recordings_dir(recordings); !checked) return fail(checked.error());
  // Staged dictations go before the history is emptied: left behind by an
  // interruption, the next start would bring them back into it.
  if (auto removed = remove_recovery_sidecars(recordings); !removed) return fail(removed.error());
  fault_point("clear.sidecars_removed");
  if (auto emptied = change_history(config_dir, {StoreChange::clear()}); !emptied) return fail(emptied.error());
  fault_point("clear.store_emptied");
  // From here on failures are logged or collected instead of returned, because the store is
  // already empty and stopping would not bring it back.
  if (auto compacted = compact_history_journal(config_dir); !compacted)
    log::warn(kMaintenanceTarget, "[RecordingMaintenance] {}", compacted.error());
  core::remove_stale_temp_files(config_dir, kTranscriptionsTempStem);

  HistoryClearResult result;
  // Each scope is tried whatever became of the one before. If only the recordings folder resists,
  // the others are still cleared, failed_scopes holds "recordings" and partial_success becomes
  // true.
  if (auto removed = remove_scope_dir(recordings); !removed) {
    log::warn(kMaintenanceTarget, "[RecordingMaintenance] Failed to delete recordings: {}", removed.error());
    result.failed_scopes.emplace_back("recordings");
  }
  fault_point("clear.recordings_removed");
  if (auto removed = remove_scope_dir(config_dir / kScreenshotsDir); !removed) {
    log::warn(kMaintenanceTarget, "[RecordingMaintenance] Failed to delete screenshots: {}", removed.error());
    result.failed_scopes.emplace_back("screenshots");
  }
  if (auto removed = agent::remove_agent_runs_dir(config_dir); !removed) {
    log::warn(kMaintenanceTarget, "[RecordingMaintenance] {}", removed.error());
    result.failed_scopes.emplace_back("agent_runs");
  }
  if (auto removed = clear_output_history(config_dir); !removed) {
    log::warn(kMaintenanceTarget, "[RecordingMaintenance] Failed to clear generated outputs: {}", removed.error());
    result.failed_scopes.emplace_back("generated_outputs");
  }
  result.partial_success = !result.failed_scopes.empty();
  return result;
}

std::string write_clear_result(const HistoryClearResult& result) { return json::write_compact(result); }

}  // namespace orvane::history
