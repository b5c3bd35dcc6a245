#include "app/ipc/recording_commands.h"

#include "app/startup/recording_startup.h"
#include "recording/recording_commands.h"
#include "recording/session/cancel_recording.h"
#include "recording/session/undo_window.h"

namespace orvane::app::ipc {

namespace {


Result<recording::RecordingApp*> recording_of(const CommandCall& call) {
  auto system = call.managed(&ManagedStates::recording, "state");
  if (!system) return fail(system.error());
  return (*system)->recording.get();
}

Task<void> start(CommandCall call, bool test_mode) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_return co_await recording::start_recording_from_ui(**recording, test_mode);
}

Task<void> toggle(CommandCall call, bool test_mode) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_return co_await recording::toggle_recording_from_ui(**recording, test_mode);
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<RecordingStatus>> get_recording_status(CommandCall call) {
  auto state = call.recording_state();
  if (!state) co_return fail(state.error());
  co_return json::Value(recording::recording_status(**state));
}

Task<std::string> get_current_recording_mode(CommandCall call) {
  auto state = call.recording_state();
  if (!state) co_return fail(state.error());
  co_return std::string(recording::current_recording_mode(**state));
}

Task<void> start_recording(CommandCall call) { return start(std::move(call), false); }
Task<void> start_test_recording(CommandCall call) { return start(std::move(call), true); }
Task<void> toggle_recording(CommandCall call) { return toggle(std::move(call), false); }
Task<void> toggle_test_recording(CommandCall call) { return toggle(std::move(call), true); }

Task<void> stop_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  recording::stop_recording_from_ui(**recording);
  co_return Result<void>();
}

Task<void> finish_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  recording::finish_recording_from_ui(**recording);
  co_return Result<void>();
}

Task<void> cancel_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_await recording::cancel_recording_internal(**recording);
  co_return Result<void>();
}

Task<void> cancel_agent(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_await recording::cancel_agent_and_recording(**recording);
  co_return Result<void>();
}

Task<void> undo_cancel_task(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_return co_await recording::undo_cancel_task(**recording);
}

Task<std::string> test_text_normalization(CommandCall, NormalizationTestArgs args) {
  co_return recording::test_text_normalization(args.test_text, args.rules_text);
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
