#include "app/ipc/input_commands.h"

#include "app/startup/input_startup.h"
#include "config/mouse_trigger_json.h"
#include "config/store/config_transactions.h"
#include "core/runtime/blocking.h"

namespace orvane::app::ipc {

namespace {

// Every command here takes the injected `state`: AppState and the input
// system registered beside it.
Result<std::shared_ptr<InputSystem>> input_system(const CommandCall& call) {
  if (auto state = call.app_state(); !state) return fail(state.error());
  return call.managed(&ManagedStates::input, "state");
}

// Starting a monitor waits for its hook thread's handshake and stopping one
// joins its threads: the work runs on the blocking pool.
template <class Work>
Task<void> on_input(CommandCall call, Work work) {
  auto input = input_system(call);
  if (!input) co_return fail(input.error());
  auto job = [input = *input, work = std::move(work)] {
    auto triggers = input->triggers();
    return work(*input, triggers);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<void> init_keyboard_monitor(CommandCall call) {
  auto work = [](InputSystem& input, input::InputTriggers& triggers) {
    return input::init_keyboard_monitor(triggers, input.recording());
  };
  co_return co_await on_input(std::move(call), std::move(work));
}

Task<void> restart_keyboard_monitor(CommandCall call) {
  auto input = input_system(call);
  if (!input) co_return fail(input.error());
  auto triggers = (*input)->triggers();
  co_return co_await input::restart_keyboard_monitor(std::move(triggers), (*input)->recording());
}

Task<void> pause_global_hotkeys(CommandCall call) {
  auto work = [](InputSystem&, input::InputTriggers& triggers) { return input::pause_global_hotkeys(triggers); };
  co_return co_await on_input(std::move(call), std::move(work));
}

Task<void> resume_global_hotkeys(CommandCall call) {
  auto work = [](InputSystem& input, input::InputTriggers& triggers) {
    return input::resume_global_hotkeys(triggers, input.recording());
  };
  co_return co_await on_input(std::move(call), std::move(work));
}

// The capture switches only try the hook's state once: no blocking pool needed.
Task<void> start_hotkey_recording(CommandCall call) {
  auto input = input_system(call);
  if (!input) co_return fail(input.error());
  auto triggers = (*input)->triggers();
  co_return input::start_hotkey_recording(triggers);
}

Task<void> stop_hotkey_recording(CommandCall call) {
  auto input = input_system(call);
  if (!input) co_return fail(input.error());
  auto triggers = (*input)->triggers();
  co_return input::stop_hotkey_recording(triggers);
}

Task<void> init_mouse_monitor(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto work = [state = *state](InputSystem& input, input::InputTriggers& triggers) {
    return input::init_mouse_monitor(triggers, input.recording(), state::current_app_config(*state));
  };
  co_return co_await on_input(std::move(call), std::move(work));
}

// The buttons must decode, but the stored ones are the fixed middle-button setting.
Task<void> update_mouse_config(CommandCall call, MouseConfigArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto work = [live = (*state)->config, enabled = args.enabled](InputSystem& input, input::InputTriggers& triggers) {
    auto save = [&live](bool on) { return config::save_mouse_trigger_config(*live, "mouse_trigger.update", on); };
    return input::update_mouse_config(triggers, input.recording(), enabled, save);
  };
  co_return co_await on_input(std::move(call), std::move(work));
}

Task<void> stop_mouse_monitor(CommandCall call) {
  auto work = [](InputSystem&, input::InputTriggers& triggers) { return input::stop_mouse_monitor(triggers); };
  co_return co_await on_input(std::move(call), std::move(work));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
