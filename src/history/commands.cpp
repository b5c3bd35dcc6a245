/*
 * Answers history requests by finding the configuration folder, calling the store, deletion or
 * sidecar code, and turning the outcome into JSON text, file bytes or an error message. Loading
 * and clearing go through spawn_blocking, while deleting a record and reading files happen on the
 * calling thread. Clearing also carries an admission guard that has to live as long as its job.
 */
#include "history/commands.h"

#include "agent_records/run_records_json.h"
#include "agent_records/run_store.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "history/deletion.h"
#include "history/file_io.h"
#include "history/owned_files.h"
#include "history/store.h"

namespace orvane::history {

namespace {

// Reads a file a record names, only from inside its own folder; any refused
// path is answered like a missing file.
Result<std::string> read_owned_file(const std::string& relative, std::string_view folder,
                                    std::string_view not_found, std::string_view read_failed) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const auto path = resolve_owned_file(*config_dir, relative, folder);
  // The message repeats the path as it was asked for, while a failed read below adds the system's
  // reason.
  if (!path) return fail(std::string(not_found) + relative);
  auto bytes = read_file_bytes(*path);
  if (!bytes) return fail(std::string(read_failed) + bytes.error());
  return bytes;
}

}  // namespace

boost::asio::awaitable<Result<std::string>> get_transcriptions() {
  auto job = [] { return load_transcription_store_compact(); };
  try {
    // The await stands inside the try, so an exception coming out of it becomes a failed result
    // instead of leaving the coroutine.
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Failed to join transcription load task: ") + failure.what());
  }
}

boost::asio::awaitable<Result<std::string>> save_transcription(TranscriptionSaveRequest request) {
  auto record = co_await save_transcription_task(std::move(request));
  if (!record) co_return fail(record.error());
  co_return write_record_compact(*record);
}

Result<std::string> delete_transcription(const std::string& id) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  if (auto deleted = delete_transcription_record(*config_dir, id); !deleted) return fail(deleted.error());
  // Success has no value of its own, so it is JSON null; an unknown id ends here too, because the
  // deletion accepts it.
  return std::string("null");
}

boost::asio::awaitable<Result<std::string>> clear_transcriptions(MaintenanceAdmission admission) {
  auto guard = std::move(admission);
  if (!guard) {
    // The refusal picks the text: already_active says a cleanup is under way, any other that
    // recording or transcription has to finish first.
    co_return fail(guard.error() == MaintenanceRefusal::already_active ? "历史记录正在清理，请稍候"
                                                                       : "录音或转写进行中，完成后再清理历史记录");
  }
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());  // the guard clears the flag
  // The guard travels with the job and clears the flag when the job ends.
  auto job = [dir = *config_dir, guard = std::move(*guard)] { return recordings_maintenance(dir); };
  // A placeholder so that the result outlives the try block; it is never read, since the await
  // either assigns it or the catch returns.
  Result<HistoryClearResult> cleared = fail("");
  try {
    cleared = co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("History cleanup task failed: ") + failure.what());
  }
  // An error means the clear stopped before or at emptying the store. Folders that could not be
  // removed afterwards are no error and arrive inside the result.
  if (!cleared) co_return fail(cleared.error());
  co_return write_clear_result(*cleared);
}

Result<std::string> get_recording_audio(const std::string& audio_file) {
  return read_owned_file(audio_file, kRecordingsDir, "Audio file not found: ", "Failed to read audio file: ");
}

Result<std::string> get_screenshot_image(const std::string& screenshot_path) {
  return read_owned_file(screenshot_path, kScreenshotsDir, "Screenshot not found: ", "Failed to read screenshot: ");
}

// Unlike the audio and screenshot commands, this one serialises what it read instead of handing
// out the file's bytes.
Result<std::string> get_agent_run(const std::string& run_id) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  auto run = agent::read_agent_run_sidecar(*config_dir, run_id);
  if (!run) return fail(run.error());
  return json::write_compact(*run);
}

}  // namespace orvane::history
