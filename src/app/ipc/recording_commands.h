#pragma once
// Command entries of the recording: status and mode, start, toggle, stop,
// finish, cancel, undo of a cancel, and the rule tester.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask get_recording_status(CommandCall call);
platform::CommandTask get_current_recording_mode(CommandCall call);
platform::CommandTask start_recording(CommandCall call);
platform::CommandTask start_test_recording(CommandCall call);
platform::CommandTask toggle_recording(CommandCall call);
platform::CommandTask toggle_test_recording(CommandCall call);
platform::CommandTask stop_recording(CommandCall call);
platform::CommandTask finish_recording(CommandCall call);
platform::CommandTask cancel_recording(CommandCall call);
platform::CommandTask cancel_agent(CommandCall call);
platform::CommandTask undo_cancel_task(CommandCall call);
platform::CommandTask test_text_normalization(CommandCall call);

}  // namespace orvane::app::ipc
