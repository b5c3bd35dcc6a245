#pragma once
// The history commands of the front end. Each takes its decoded arguments and
// returns the JSON text of its result, or the message the front end shows.
#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "core/result.h"
#include "history/records.h"
#include "history/store.h"
#include "state/app_state.h"

namespace orvane::history {

boost::asio::awaitable<Result<std::string>> get_transcriptions();
boost::asio::awaitable<Result<std::string>> save_transcription(TranscriptionSaveRequest request);
Result<std::string> delete_transcription(const std::string& id);
// Refused while a recording, its processing or a history job is under way;
// new recordings are held off while it runs.
boost::asio::awaitable<Result<std::string>> clear_transcriptions(const state::AppState& state);
// The file's bytes as they are (blocking reads).
Result<std::string> get_recording_audio(const std::string& audio_file);
Result<std::string> get_screenshot_image(const std::string& screenshot_path);
Result<std::string> get_agent_run(const std::string& run_id);

}  // namespace orvane::history
