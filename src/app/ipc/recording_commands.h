#pragma once
// Command entries of the recording: status and mode, start, toggle, stop,
// finish, cancel, undo of a cancel, and the rule tester.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> get_recording_status(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_current_recording_mode(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> start_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> start_test_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> toggle_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> toggle_test_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> stop_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> finish_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> cancel_recording(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> cancel_agent(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> undo_cancel_task(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> test_text_normalization(CommandCall call);

}  // namespace orvane::app::ipc
