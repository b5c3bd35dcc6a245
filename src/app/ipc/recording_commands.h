#pragma once
// Command entries of the recording: status and mode, start, toggle, stop,
// finish, cancel, undo of a cancel, and the rule tester.
#include <string>

#include "app/ipc/typed_command.h"
#include "boundary/common_shapes.h"

namespace orvane::app::ipc {

using RecordingStatus = Shaped<boundary::recording_status>;

struct NormalizationTestArgs {
  std::string test_text;
  std::string rules_text;
  static constexpr auto fields() {
    return std::tuple{arg_field("testText", &NormalizationTestArgs::test_text),
                      arg_field("rulesText", &NormalizationTestArgs::rules_text)};
  }
};

Task<Answer<RecordingStatus>> get_recording_status(CommandCall call);
Task<std::string> get_current_recording_mode(CommandCall call);
Task<void> start_recording(CommandCall call);
Task<void> start_test_recording(CommandCall call);
Task<void> toggle_recording(CommandCall call);
Task<void> toggle_test_recording(CommandCall call);
Task<void> stop_recording(CommandCall call);
Task<void> finish_recording(CommandCall call);
Task<void> cancel_recording(CommandCall call);
Task<void> cancel_agent(CommandCall call);
Task<void> undo_cancel_task(CommandCall call);
// The text after the rules, or the first rule's error.
Task<std::string> test_text_normalization(CommandCall call, NormalizationTestArgs args);

}  // namespace orvane::app::ipc
