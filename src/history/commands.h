#pragma once
// The history commands of the front end. Each takes its decoded arguments and
// returns the JSON text of its result, or the message the front end shows.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/state/app_state.h"
#include "core/result.h"
#include "history/records.h"

namespace orvane::history {

// Arguments of save_transcription (camelCase keys over IPC).
struct SaveTranscriptionArgs {
  std::string text;
  std::vector<std::uint8_t> audio_data;
  std::optional<std::string> original_text;
  std::optional<std::string> normalized_text;
  std::optional<std::string> ai_corrected_text;
  std::optional<TokenUsage> ai_token_usage;
  std::optional<std::uint64_t> ai_duration_ms;
  std::optional<std::string> ai_model;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<std::uint64_t> asr_duration_ms;
  std::optional<FocusInfo> focus_info;
  std::optional<std::string> record_type;
  std::optional<std::string> voice_instruction;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> agent_run_id;
};

boost::asio::awaitable<Result<std::string>> get_transcriptions();
boost::asio::awaitable<Result<std::string>> save_transcription(SaveTranscriptionArgs args);
Result<std::string> delete_transcription(const std::string& id);
// Refused while a recording, its processing or a history job is under way;
// new recordings are held off while it runs.
boost::asio::awaitable<Result<std::string>> clear_transcriptions(const config::AppState& state);
Result<std::string> get_recording_audio(const std::string& audio_file);
Result<std::string> get_screenshot_image(const std::string& screenshot_path);
Result<std::string> get_agent_run(const std::string& run_id);

// "[1,2,255]": the bytes as a compact JSON array.
std::string bytes_as_json_array(std::string_view bytes);

}  // namespace orvane::history
