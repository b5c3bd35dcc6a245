#pragma once
// The history commands of the front end. Each takes its decoded arguments and
// returns the JSON text of its result, or the message the front end shows.
#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "core/result.h"
#include "history/maintenance_admission.h"
#include "history/records.h"
#include "history/store.h"

namespace orvane::history {

boost::asio::awaitable<Result<std::string>> get_transcriptions();
boost::asio::awaitable<Result<std::string>> save_transcription(TranscriptionSaveRequest request);
Result<std::string> delete_transcription(const std::string& id);
// Refused unless the recording session admitted the maintenance (nothing was
// recording, processing or committing history); new recordings are held off
// while the admission's guard lives, which the job keeps until it ends.
boost::asio::awaitable<Result<std::string>> clear_transcriptions(MaintenanceAdmission admission);
// The file's bytes as they are (blocking reads).
Result<std::string> get_recording_audio(const std::string& audio_file);
Result<std::string> get_screenshot_image(const std::string& screenshot_path);
Result<std::string> get_agent_run(const std::string& run_id);

}  // namespace orvane::history
