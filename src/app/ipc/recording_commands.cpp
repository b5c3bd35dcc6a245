#include "app/ipc/recording_commands.h"

#include "app/startup/recording_startup.h"
#include "recording/recording_commands.h"
#include "recording/session/cancel_recording.h"
#include "recording/session/undo_window.h"

namespace orvane::app::ipc {

namespace {

using json = nlohmann::json;

Result<recording::RecordingApp*> recording_of(const CommandCall& call) {
  auto system = call.managed(&ManagedStates::recording, "state");
  if (!system) return fail(system.error());
  return (*system)->recording.get();
}

platform::CommandTask start(CommandCall call, bool test_mode) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  Result<void> started = co_await recording::start_recording_from_ui(**recording, test_mode);
  co_return null_or_error(started);
}

platform::CommandTask toggle(CommandCall call, bool test_mode) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  Result<void> toggled = co_await recording::toggle_recording_from_ui(**recording, test_mode);
  co_return null_or_error(toggled);
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask get_recording_status(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return json(recording::recording_status(**state));
}

platform::CommandTask get_current_recording_mode(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return json(recording::current_recording_mode(**state));
}

platform::CommandTask start_recording(CommandCall call) { return start(std::move(call), false); }
platform::CommandTask start_test_recording(CommandCall call) { return start(std::move(call), true); }
platform::CommandTask toggle_recording(CommandCall call) { return toggle(std::move(call), false); }
platform::CommandTask toggle_test_recording(CommandCall call) { return toggle(std::move(call), true); }

platform::CommandTask stop_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  recording::stop_recording_from_ui(**recording);
  co_return json(nullptr);
}

platform::CommandTask finish_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  recording::finish_recording_from_ui(**recording);
  co_return json(nullptr);
}

platform::CommandTask cancel_recording(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_await recording::cancel_recording_internal(**recording);
  co_return json(nullptr);
}

platform::CommandTask cancel_agent(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  co_await recording::cancel_agent_and_recording(**recording);
  co_return json(nullptr);
}

platform::CommandTask undo_cancel_task(CommandCall call) {
  auto recording = recording_of(call);
  if (!recording) co_return fail(recording.error());
  Result<void> undone = co_await recording::undo_cancel_task(**recording);
  co_return null_or_error(undone);
}

platform::CommandTask test_text_normalization(CommandCall call) {
  auto test_text = call.arg<std::string>("testText");
  if (!test_text) co_return fail(test_text.error());
  auto rules_text = call.arg<std::string>("rulesText");
  if (!rules_text) co_return fail(rules_text.error());
  auto normalized = recording::test_text_normalization(*test_text, *rules_text);
  if (!normalized) co_return fail(normalized.error());
  co_return json(*normalized);
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
