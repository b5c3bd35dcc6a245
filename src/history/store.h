#pragma once
// The file layer of the transcription history: transcriptions.json with its
// lock, the append of a new record with its audio, and the record update
// helpers that commits and finalisations share. Changes go through the live
// history (history/live_store.h), which journals them.
//
// Every read-modify-write of transcriptions.json and every deletion of history
// files holds history_store_lock() from before the read until after the
// rename. The lock is not re-entrant: operations that take it themselves are
// never called by a holder.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/store/data_folder_files.h"
#include "core/result.h"
#include "history/records.h"

namespace orvane::history {

namespace fs = std::filesystem;

inline constexpr std::string_view kTranscriptionsFile = config::kHistoryStoreFile;
// The stem of transcriptions.json's temporary files: ".transcriptions.XXXXXX.tmp".
inline constexpr std::string_view kTranscriptionsTempStem = "transcriptions";
inline constexpr std::string_view kRecordingsDir = config::kHistoryAudioDir;
inline constexpr std::string_view kScreenshotsDir = config::kHistoryScreenshotsDir;
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::transcription_storage";

std::mutex& history_store_lock();

// The values of a finished voice input that go into a stored record.
struct CommitUpdate : TextVersions, RunMetadata {
  std::string text;
  std::string status;
  std::optional<std::string> error_message;
};

// One record to append, as the save command receives it.
struct TranscriptionSaveRequest : TextVersions, RunMetadata {
  std::string text;
  std::string audio;  // WAV bytes: 44-byte header, 16-bit mono samples at 48 kHz
  std::optional<input::FocusInfo> focus_info;
  std::optional<std::string> record_type;
  std::optional<std::string> voice_instruction;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> agent_run_id;
};

fs::path transcriptions_path(const fs::path& config_dir);

// The history as it stands (transcriptions.json and its journal, served from
// memory, history/live_store.h). Only a missing file reads as the empty
// store; any other failure to read is an error. Changers hold the lock.
Result<TranscriptionStore> parse_transcription_store(const fs::path& path);
// For display: no lock; empty screenshot lists are filled in the copy returned.
Result<TranscriptionStore> load_transcription_store();
// The same as get_transcriptions' compact JSON, written from memory.
Result<std::string> load_transcription_store_compact();
// Replaces the whole history: the file is rewritten and the journal dropped
// (owner-only). Callers hold the lock.
Result<void> write_transcriptions_atomic(const fs::path& path, const TranscriptionStore& store);

// Takes the lock itself.
Result<TranscriptionRecord> append_transcription_record(const fs::path& config_dir, TranscriptionSaveRequest request);
// Runs the append on the blocking pool ("Transcription save" job).
boost::asio::awaitable<Result<TranscriptionRecord>> save_transcription_task(TranscriptionSaveRequest request);

std::vector<std::string> collect_record_artifact_paths(const fs::path& config_dir,
                                                       const std::optional<std::string>& screenshot_path,
                                                       const std::optional<std::string>& agent_run_id);
void push_unique_path(std::vector<std::string>& list, std::string_view text);
std::string strip_transcription_failure_prefix(std::string_view text);
std::string transcribing_placeholder_text();

void apply_voice_input_result(TranscriptionRecord& record, const CommitUpdate& update);
// Replaces only the given values: the run metadata, the screenshot path and the agent run id.
void apply_record_run_metadata(TranscriptionRecord& record, const RunMetadata& run,
                               const std::optional<std::string>& screenshot_path,
                               const std::optional<std::string>& agent_run_id);

// Length in ms of a WAV of `byte_count` bytes (44-byte header, 16-bit mono, 48 kHz).
std::uint32_t wav_duration_ms(std::size_t byte_count);
// Whole seconds since the Unix epoch, or "Time error: ...".
Result<std::int64_t> unix_seconds_now();
// Creates a folder (with parents) owner-only.
Result<void> create_private_dirs(const fs::path& dir);

// A new record's audio, written as recordings/<seconds>_<id>.wav: the record's
// id, timestamp and `audio_file` as the store names it, and where the file is.
struct NewRecordAudio {
  std::string id;
  std::int64_t timestamp = 0;
  std::string audio_file;
  fs::path path;
};
// Call with the store's lock held. Fails with "Failed to create recordings
// directory: ...", a time error or "Failed to save audio file: ...".
Result<NewRecordAudio> write_new_record_audio(const fs::path& config_dir, std::string_view wav);

}  // namespace orvane::history
