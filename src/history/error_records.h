#pragma once
// Failed recognitions kept as "error" records with their audio, and the
// record update that the retry of a stored dictation uses.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/result.h"
#include "history/activity_claim.h"
#include "history/records.h"
#include "history/store.h"

namespace orvane::history {

// Finalises a protected record as an error (the recording session's
// finalisation); history hands it the message and the record id.
using ProtectedRecordErrorFinalizer = std::function<boost::asio::awaitable<void>(std::string message, std::string id)>;

struct AsrErrorRecord {
  std::shared_ptr<ActivityClaim> activity_claim;
  core::EventBus* main_window_events = nullptr;  // null: no main window
  std::string error_message;
  std::optional<std::string> protected_record_id;
  std::optional<std::vector<std::int16_t>> samples;  // mono, 48 kHz
  std::optional<input::FocusInfo> focus_info;
  ProtectedRecordErrorFinalizer finalize_protected;
};

boost::asio::awaitable<void> save_asr_error_record(AsrErrorRecord failure);

// Takes the history store lock itself.
Result<TranscriptionRecord> save_error_transcription_with_audio(const std::filesystem::path& config_dir,
                                                                const std::vector<std::int16_t>& samples,
                                                                const std::string& error_message,
                                                                const std::optional<input::FocusInfo>& focus_info);
boost::asio::awaitable<Result<TranscriptionRecord>> save_error_transcription_task(std::vector<std::int16_t> samples,
                                                                                  std::string error_message,
                                                                                  std::optional<input::FocusInfo> focus_info);

// Replaces all twelve commit fields of a stored record, absent values
// included. The retry of a stored dictation calls it directly from its task:
// it has no suspension point and does its file work on the calling thread.
Result<TranscriptionRecord> update_transcription_record(const CommitUpdate& update, const std::string& id);

}  // namespace orvane::history
