#pragma once
// The history page's commands: listing, saving, deleting and clearing the
// transcription history, a record's files and agent run, and its output.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/ipc/command_call.h"

namespace orvane::app::ipc {

platform::CommandTask get_transcriptions(CommandCall call);
platform::CommandTask save_transcription(CommandCall call);
platform::CommandTask delete_transcription(CommandCall call);
platform::CommandTask clear_transcriptions(CommandCall call);
platform::CommandTask get_recording_audio(CommandCall call);
platform::CommandTask get_screenshot_image(CommandCall call);
platform::CommandTask get_agent_run(CommandCall call);
platform::CommandTask get_transcription_output_detail(CommandCall call);
platform::CommandTask get_transcription_output_asset(CommandCall call);
platform::CommandTask reveal_transcription_output_asset(CommandCall call);

}  // namespace orvane::app::ipc
