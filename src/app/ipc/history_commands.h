#pragma once
// The history page's commands: listing, saving, deleting and clearing the
// transcription history, a record's files and agent run, and its output.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/ipc/command_call.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> get_transcriptions(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_transcription(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> delete_transcription(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> clear_transcriptions(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_recording_audio(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_screenshot_image(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_agent_run(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_transcription_output_detail(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_transcription_output_asset(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> reveal_transcription_output_asset(CommandCall call);

}  // namespace orvane::app::ipc
