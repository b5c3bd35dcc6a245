#include "input/input_commands.h"

#include <chrono>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {

Result<void> start_keyboard_monitoring(InputTriggers& input, std::shared_ptr<RecordingTriggers> app) {
  input.keyboard_monitor->with([&](std::optional<std::shared_ptr<KeyboardMonitor>>& held) {
    if (!held) held = std::make_shared<KeyboardMonitor>();
    start_keyboard_monitor(input.keyboard, **held, std::move(app), input.keyboard_hooks);
  });
  return {};
}

// True when a monitor was held.
static bool stop_held(InputTriggers& input) {
  return input.keyboard_monitor->with([](std::optional<std::shared_ptr<KeyboardMonitor>>& held) {
    if (held) stop_keyboard_monitor(**held);
    return held.has_value();
  });
}

void stop_held_keyboard_monitor(InputTriggers& input) { stop_held(input); }

Result<void> init_keyboard_monitor(InputTriggers& input, std::shared_ptr<RecordingTriggers> app) {
  return start_keyboard_monitoring(input, std::move(app));
}

boost::asio::awaitable<Result<void>> replace_keyboard_monitor(InputTriggers input,
                                                              std::shared_ptr<RecordingTriggers> app) {
  // Stopping joins the monitor's threads and starting waits for the hook's
  // handshake: both on the blocking pool, never on a worker.
  auto take_out = [input] {
    input.keyboard_monitor->with([](std::optional<std::shared_ptr<KeyboardMonitor>>& held) {
      if (held) stop_keyboard_monitor(**held);
      held.reset();
    });
  };
  co_await core::runtime::spawn_blocking(std::move(take_out));
  co_await core::runtime::sleep(std::chrono::milliseconds(100));
  auto start = [input, app]() mutable { return start_keyboard_monitoring(input, std::move(app)); };
  co_return co_await core::runtime::spawn_blocking(std::move(start));
}

boost::asio::awaitable<Result<void>> restart_keyboard_monitor(InputTriggers input,
                                                              std::shared_ptr<RecordingTriggers> app) {
  if (auto started = co_await replace_keyboard_monitor(std::move(input), std::move(app)); !started)
    co_return fail("Failed to restart keyboard monitor: " + started.error());
  log::info(kLogTarget, "[Keyboard] Keyboard monitor restarted successfully on Windows");
  co_return Result<void>{};
}

Result<void> pause_global_hotkeys(InputTriggers& input) {
  input.keyboard.release_held_hotkey();
  if (stop_held(input)) {
    log::info(kLogTarget, "[Keyboard] Global hotkeys paused for configuration");
  } else {
    log::warn(kLogTarget, "[Keyboard] No keyboard monitor to pause");
  }
  return {};
}

Result<void> resume_global_hotkeys(InputTriggers& input, std::shared_ptr<RecordingTriggers> app) {
  if (auto started = start_keyboard_monitoring(input, std::move(app)); !started) {
    log::error(kLogTarget, "[Keyboard] Failed to resume global hotkeys: {}", started.error());
    return started;
  }
  log::info(kLogTarget, "[Keyboard] Global hotkeys resumed");
  return {};
}

Result<void> start_hotkey_recording(InputTriggers& input) {
  if (auto started = input.keyboard.hotkey_capture_mode_start(); !started)
    return fail("Failed to start hotkey recording: " + started.error());
  return {};
}

Result<void> stop_hotkey_recording(InputTriggers& input) {
  if (auto stopped = input.keyboard.hotkey_capture_mode_stop(); !stopped)
    return fail("Failed to stop hotkey recording: " + stopped.error());
  return {};
}

Result<void> stop_mouse_monitor(InputTriggers& input) {
  input.mouse.stop_mouse_monitor_task();
  input.mouse.mouse_monitor_running().store(false);
  log::info(kLogTarget, "[Mouse] Mouse monitor running flag set to false");
  return {};
}

Result<void> init_mouse_monitor(InputTriggers& input, std::shared_ptr<RecordingTriggers> app,
                                const config::AppConfig& live_config) {
  const auto settings = mouse_monitor_required(live_config);
  if (!settings) {
    log::info(kLogTarget, "[Mouse] Mouse trigger and Total Recall observation are not enabled");
    return {};
  }
  return input.mouse.apply_mouse_monitor_config(std::move(app), settings);
}

Result<void> update_mouse_config(InputTriggers& input, std::shared_ptr<RecordingTriggers> app, bool enabled,
                                 const SaveMouseTrigger& save) {
  auto saved = save(enabled);
  if (!saved) return fail(saved.error());
  return input.mouse.apply_mouse_monitor_config(std::move(app), mouse_monitor_required(*saved));
}

}  // namespace orvane::input
