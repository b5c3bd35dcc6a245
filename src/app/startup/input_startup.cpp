#include "app/startup/input_startup.h"

#include "app/log_target.h"
#include "app/startup/recording_startup.h"
#include "app/startup/state_recording_triggers.h"
#include "core/runtime/blocking.h"
#include "log/log.h"

namespace orvane::app {

namespace {

input::InputServices services_of(input::DesktopInput& desktop, input::TriggerWork& work) {
  return {&desktop.key_state(), &desktop.synthetic_keyboard(), &desktop.foreground_window(), &desktop.timers(),
          &desktop.clock(), &work};
}

// The start-up's mouse monitor task: logs its own outcome and never fails the start-up.
boost::asio::awaitable<void> init_mouse_monitor_at_startup(std::shared_ptr<InputSystem> input,
                                                           input::MouseMonitorSettings settings) {
  auto start = [input, settings] { input->triggers().mouse.setup_mouse_monitor(input->recording(), settings); };
  co_await core::runtime::spawn_blocking(std::move(start));
}

}  // namespace

InputSystem::InputSystem(std::unique_ptr<input::DesktopInput> desktop,
                         std::shared_ptr<input::RecordingTriggers> recording, core::runtime::BlockingPool& pool)
    : desktop_(std::move(desktop)),
      recording_(std::move(recording)),
      work_(pool),
      keyboard_(services_of(*desktop_, work_)),
      mouse_(services_of(*desktop_, work_), keyboard_, desktop_->mouse_hook_factory()) {}

void InputSystem::stop() {
  stop_keyboard_monitor_for_exit(*this);
  mouse_.stop_mouse_monitor_thread();
  work_.close();
}

void InputSystem::reset_trigger_state() {
  keyboard_.reset_hook_state_on_cancel();
  mouse_.reset_mouse_trigger_state();
}

input::InputTriggers InputSystem::triggers() {
  return {keyboard_, mouse_, desktop_->keyboard_hook_factory(), keyboard_monitor_};
}

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for this coroutine; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Result<void>> apply_saved_input_settings(std::shared_ptr<InputSystem> input,
                                                                config::AppConfig previous, config::AppConfig saved) {
  if (config::monitored_hotkeys_differ(previous.hotkeys, saved.hotkeys)) {
    auto triggers = input->triggers();
    if (auto started = co_await input::replace_keyboard_monitor(std::move(triggers), input->recording()); !started)
      co_return fail("Failed to start keyboard monitor: " + started.error());
  }
  auto mouse = input::mouse_monitor_required(saved);
  if (mouse == input::mouse_monitor_required(previous)) co_return Result<void>{};
  auto apply = [input, mouse = std::move(mouse)] {
    return input->triggers().mouse.apply_mouse_monitor_config(input->recording(), mouse);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(apply));
}
#pragma GCC diagnostic pop

void stop_keyboard_monitor_for_exit(InputSystem& input) {
  auto triggers = input.triggers();
  input::stop_held_keyboard_monitor(triggers);
}

std::shared_ptr<InputSystem> start_input(AppHandle& app, const SharedStates& states,
                                         std::unique_ptr<input::DesktopInput> desktop) {
  std::optional<RecordingDoor> gateway;
  if (auto system = app.states.recording.get()) gateway.emplace(*system->recording, app.foreign_calls);
  auto recording =
      std::make_shared<StateRecordingTriggers>(states, app.events, gateway, app.states.total_recall.get());
  auto system = std::make_shared<InputSystem>(std::move(desktop), std::move(recording), app.runtime.blocking_pool());
  app.states.input.manage(system);
  return system;
}

Result<void> start_input_monitors(AppHandle& app, std::shared_ptr<InputSystem> input,
                                  const config::AppConfig& config) {
  auto triggers = input->triggers();
  if (auto started = input::start_keyboard_monitoring(triggers, input->recording()); !started) return started;
  const auto mouse = input::mouse_monitor_required(config);
  if (!mouse) {
    log::info(kLogTarget, "[Setup] Mouse trigger and Total Recall observation are not enabled");
    return {};
  }
  log::debug(kLogTarget, "[Setup] Initializing mouse monitor (trigger_actions_enabled={})",
             mouse->trigger_actions_enabled);
  app.runtime.spawn(init_mouse_monitor_at_startup(std::move(input), *mouse));
  return {};
}

}  // namespace orvane::app
