#include "input/mouse_triggers.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {
namespace {

using config::HotkeyPressAction;
using config::MouseButton;

std::size_t code(MouseButton button) { return static_cast<std::size_t>(button); }

bool swallowable(MouseButton button) { return button != MouseButton::left && button != MouseButton::right; }

}  // namespace

std::string_view mouse_monitor_mode_name(MouseMonitorMode mode) {
  return mode == MouseMonitorMode::TriggerAndObserve ? "TriggerAndObserve" : "ObserveOnly";
}

bool total_recall_observation_enabled(const config::AppConfig& config) {
  if (!config.ai || !config.ai->memory_learning) return false;
  const auto& learning = *config.ai->memory_learning;
  return learning.total_recall_enabled.value_or(false) && learning.recall_homepage_visible.value_or(true);
}

std::optional<MouseMonitorSettings> mouse_monitor_required(const config::AppConfig& config) {
  const bool trigger = config.enable_mouse_trigger.value_or(false);
  if (!trigger && !total_recall_observation_enabled(config)) return std::nullopt;
  config::MouseTriggerConfig buttons =
      config.mouse_trigger.value_or(config::MouseTriggerConfig{std::nullopt, MouseButton::middle, MouseButton::middle});
  return MouseMonitorSettings{trigger, buttons};
}

std::string describe_mouse_trigger_buttons(const config::MouseTriggerConfig& config) {
  std::string out;
  if (config.recording_button) out = fmt::format("长按: {}", config::mouse_button_display_name(*config.recording_button));
  if (config.freemode_button) {
    if (!out.empty()) out += ", ";
    out += fmt::format("短按: {}", config::mouse_button_display_name(*config.freemode_button));
  }
  return out.empty() ? "未配置鼠标按键" : out;
}

MouseTriggers::MouseTriggers(InputServices services, KeyboardTriggers& keyboard, MouseHookFactory make_hook)
    : services_(services), keyboard_(keyboard), make_hook_(std::move(make_hook)) {}

MouseTriggers::~MouseTriggers() {
  callbacks_guard_.close();
  std::lock_guard lifecycle(lifecycle_mutex_);
  {
    std::lock_guard lock(mutex_);
    state_.running->store(false);
    if (hook_) hook_->wake();
  }
  if (hook_thread_.joinable()) hook_thread_.join();
}

MouseTriggerState MouseTriggers::snapshot() {
  std::lock_guard lock(mutex_);
  return state_;
}

bool MouseTriggers::mouse_trigger_hook(const MouseEvent& event) {
  if (auto observer = observer_.load()) {
    if (event.action == MouseAction::down && event.button) observer->push_recent_input_key(kRecentInputButton);
    if (event.action == MouseAction::wheel) observer->push_recent_input_key(kRecentInputWheel);
  }
  if (!event.button || (event.action != MouseAction::down && event.action != MouseAction::up)) return false;
  {
    std::unique_lock quick(mutex_, std::try_to_lock);
    if (quick.owns_lock() && !state_.trigger_actions_enabled) return false;
  }
  std::unique_lock lock(mutex_, std::defer_lock);
  if (event.may_wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    log::debug(kLogTarget, "[Mouse-Windows] Could not acquire lock");
    return false;
  }
  MouseTriggerState& s = state_;
  const MouseButton button = *event.button;
  const bool is_recording_button = s.recording_button == button;
  const bool is_freemode_button = s.freemode_button == button;
  if (!is_recording_button && !is_freemode_button) return false;
  if (!s.app_handle) {
    log::warn(kLogTarget, "[Mouse-Windows] No app handle available");
    return false;
  }
  const bool down = event.action == MouseAction::down;
  s.pressed_buttons.set(code(button), down);
  std::shared_ptr<RecordingTriggers> app = s.app_handle;
  Requests requests;
  bool swallow = false;

  if (is_recording_button && is_freemode_button) {
    if (down) {
      s.press_started_at = now();
      s.long_press_fired = false;
      log::debug(kLogTarget, "[Mouse-Windows] Dual mode: button pressed, waiting for duration check");
      services_.timers->start(std::chrono::milliseconds(300), callbacks_guard_.guard([this, app, button] {
                                mouse_dual_mode_timer(app, button);
                              }));
    } else {
      dual_mode_up(*app, requests);
    }
    swallow = true;
  } else if (is_recording_button) {
    // A start handed over and not yet run counts as running.
    const bool press_hold_running =
        (app->is_recording() && app->recording_mode() == RecordingMode::press_hold) || s.long_press_fired;
    if (down && !app->is_recording() && !s.long_press_fired) {
      log::info(kLogTarget, "[Mouse-Windows] Starting press-hold recording via {}",
                config::mouse_button_display_name(button));
      app->set_last_trigger_source(trigger_source::kMousePressHold);
      s.long_press_fired = true;
      requests.start = RecordingMode::press_hold;
    } else if (!down && press_hold_running) {
      log::info(kLogTarget, "[Mouse-Windows] Stopping press-hold recording");
      s.long_press_fired = false;
      requests.stop = true;
    }
    swallow = press_hold_running;
  } else {
    bool toggle_running = app->is_recording() && app->recording_mode() == RecordingMode::toggle;
    if (down) {
      s.press_started_at = now();
    } else {
      if (s.press_started_at && now() - *s.press_started_at < std::chrono::milliseconds(500)) {
        const std::string_view name = config::mouse_button_display_name(button);
        if (toggle_running) {
          log::info(kLogTarget, "[Mouse-Windows] Stopping freemode via {}", name);
          requests.stop = true;
        } else {
          app->set_last_trigger_source(trigger_source::kMouse);
          log::info(kLogTarget, "[Mouse-Windows] Starting freemode via {}", name);
          requests.start = RecordingMode::toggle;
        }
        toggle_running = !toggle_running;
      }
      s.press_started_at.reset();
    }
    swallow = toggle_running;
  }
  lock.unlock();
  post(std::move(app), requests);

  if (!swallowable(button) || !swallow) return false;
  log::debug(kLogTarget, "[Mouse-Windows] Blocking {} event", config::mouse_button_display_name(button));
  return true;
}

void MouseTriggers::post(std::shared_ptr<RecordingTriggers> app, Requests requests) {
  if (!requests.start && !requests.stop) return;
  services_.work->post(callbacks_guard_.guard([this, app = std::move(app), requests] {
    if (requests.start && !app->request_start_recording(*requests.start, RecordingRequestSource::Hook) &&
        requests.start == RecordingMode::press_hold) {
      std::lock_guard lock(mutex_);
      state_.long_press_fired = false;
    }
    if (requests.stop) app->request_stop_recording(RecordingRequestSource::Hook);
  }));
}

void MouseTriggers::dual_mode_up(RecordingTriggers& app, Requests& requests) {
  MouseTriggerState& s = state_;
  if ((app.is_recording() && app.recording_mode() == RecordingMode::press_hold) || s.long_press_fired) {
    log::info(kLogTarget, "[Mouse-Windows] Dual mode: stopping press-hold recording (global state check)");
    requests.stop = true;
  } else if (s.press_started_at && now() - *s.press_started_at < s.long_press_threshold) {
    const HotkeyPressAction action = config::resolve_short_press_action(app.hotkey_config());
    if (action != HotkeyPressAction::None) {
      log::info(kLogTarget, "[Mouse-Windows] Dual mode: short click detected ({}ms), toggling freemode",
                whole_ms(*s.press_started_at, now()));
      if (app.is_recording() && app.recording_mode() == RecordingMode::toggle) {
        requests.stop = true;
      } else {
        const std::string_view source = action == HotkeyPressAction::VoiceAssistant
                                            ? trigger_source::kMouseToggleAssistant
                                            : trigger_source::kMouseToggle;
        app.set_last_trigger_source(source);
        log::debug(kLogTarget, "[Mouse-Windows] Dual mode: short press, trigger_source={}", source);
        requests.start = RecordingMode::toggle;
      }
    }
  }
  s.press_started_at.reset();
  s.long_press_fired = false;
}

void MouseTriggers::mouse_dual_mode_timer(const std::shared_ptr<RecordingTriggers>& app, config::MouseButton button) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  MouseTriggerState& s = state_;
  if (s.long_press_fired || !s.press_started_at || !s.pressed_buttons.test(code(button)) ||
      now() - *s.press_started_at < s.long_press_threshold)
    return;
  if (app->is_recording()) return;
  const HotkeyPressAction action = config::resolve_long_press_action(app->hotkey_config());
  if (action == HotkeyPressAction::None) return;
  const std::string_view source =
      action == HotkeyPressAction::VoiceAssistant ? trigger_source::kMousePressHoldAssistant
                                                  : trigger_source::kMousePressHold;
  app->set_last_trigger_source(source);
  keyboard_.set_focus_info(services_.foreground->capture());
  log::info(kLogTarget, "[Mouse-Windows] Dual mode: long press detected after timer, trigger_source={}", source);
  // Counted as started now, so that a release read before the gateway has
  // run the start still stops it; a refused start undoes this.
  s.long_press_fired = true;
  lock.unlock();
  post(app, {.start = RecordingMode::press_hold});
}

void MouseTriggers::reset_mouse_trigger_state() {
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
      state_.pressed_buttons.reset();
      state_.press_started_at.reset();
      state_.long_press_fired = false;
      log::debug(kLogTarget, "[Mouse-Windows] State reset");
    }
  }
  log::info(kLogTarget, "[Mouse] Mouse state reset");
}

void MouseTriggers::hook_thread(std::shared_ptr<std::atomic<bool>> running, std::shared_ptr<MouseHook> hook) {
  {
    std::lock_guard lock(mutex_);
    state_.hook_thread_alive = true;
  }
  const long thread_id = syscall(SYS_gettid);
  auto installed = hook->install([this](const MouseEvent& event) { return mouse_trigger_hook(event); });
  if (!installed) {
    log::error(kLogTarget, "[Mouse-Windows] Failed to install hook: {}", installed.error());
  } else {
    log::info(kLogTarget, "[Mouse-Windows] Hook installed successfully (thread_id: {})", thread_id);
    {
      std::lock_guard lock(mutex_);
      // A stop that came first has already taken the monitor down.
      if (running->load()) state_.hook_installed = true;
    }
    while (true) {
      if (!hook->pump()) {
        log::debug(kLogTarget, "[Mouse-Windows] Message loop exiting (ret: {})", 0);
        break;
      }
      if (!running->load()) {
        log::debug(kLogTarget, "[Mouse-Windows] is_running flag is false, exiting");
        break;
      }
    }
    std::lock_guard lock(mutex_);
    if (state_.hook_installed && hook_ == hook) {
      state_.hook_installed = false;
      hook->remove();
      log::info(kLogTarget, "[Mouse-Windows] Hook removed");
    }
  }
  hook->remove();
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock.owns_lock()) state_.hook_thread_alive = false;
}

Result<void> MouseTriggers::start_mouse_monitor(std::shared_ptr<RecordingTriggers> app,
                                                const config::MouseTriggerConfig& config, MouseMonitorMode mode) {
  log::debug(kLogTarget, "[Mouse] Initializing mouse monitor with config: {}, mode: {}", config,
             mouse_monitor_mode_name(mode));
  std::unique_lock lifecycle(lifecycle_mutex_);
  if (hook_thread_.joinable()) {
    // Never two hook threads: a start over a running monitor restarts it.
    log::info(kLogTarget, "[Mouse-Windows] Monitor is already running, forcing restart");
    lifecycle.unlock();
    stop_mouse_monitor_thread();
    lifecycle.lock();
  }
  auto running = std::make_shared<std::atomic<bool>>(false);
  log::debug(kLogTarget, "[Mouse-Windows] Starting monitor with config: {}", describe_mouse_trigger_buttons(config));
  auto hook = std::shared_ptr<MouseHook>(make_hook_());
  std::vector<config::MouseButton> buttons;
  for (auto button : {config.recording_button, config.freemode_button})
    if (button && swallowable(*button) && mode == MouseMonitorMode::TriggerAndObserve) buttons.push_back(*button);
  hook->set_swallowable_buttons(buttons);
  {
    std::lock_guard lock(mutex_);
    state_.app_handle = app;
    state_.recording_button = config.recording_button;
    state_.freemode_button = config.freemode_button;
    state_.running = running;
    state_.trigger_actions_enabled = mode == MouseMonitorMode::TriggerAndObserve;
    hook_ = hook;
  }
  observer_.store(app);
  running->store(true);
  try {
    hook_thread_ = std::thread(&MouseTriggers::hook_thread, this, running, hook);
  } catch (const std::system_error& error) {
    running->store(false);
    return fail(fmt::format("Failed to start mouse hook thread: {}", error.what()));
  }
  log::debug(kLogTarget, "[Mouse] Mouse monitor started successfully");
  return {};
}

void MouseTriggers::stop_mouse_monitor_thread() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  log::info(kLogTarget, "[Mouse-Windows] Stopping global monitor");
  std::shared_ptr<MouseHook> hook;
  bool thread_alive = false;
  {
    std::lock_guard lock(mutex_);
    MouseTriggerState& s = state_;
    s.running->store(false);
    thread_alive = s.hook_thread_alive;
    hook = hook_;
    if (s.hook_installed) {
      s.hook_installed = false;
      hook->remove();
      log::info(kLogTarget, "[Mouse-Windows] Hook forcibly unhooked");
    }
    s.recording_button.reset();
    s.freemode_button.reset();
    s.pressed_buttons.reset();
    s.press_started_at.reset();
    s.long_press_fired = false;
    s.trigger_actions_enabled = true;
  }
  if (hook) {
    hook->wake();
    if (thread_alive) log::debug(kLogTarget, "[Mouse-Windows] Sent WM_QUIT to thread");
  }
  if (hook_thread_.joinable()) hook_thread_.join();
  std::lock_guard lock(mutex_);
  hook_.reset();
}

void MouseTriggers::stop_mouse_monitor_task() {
  log::info(kLogTarget, "[Mouse] Stopping mouse monitor");
  stop_mouse_monitor_thread();
  log::info(kLogTarget, "[Mouse] Mouse monitor stopped");
}

Result<void> MouseTriggers::apply_mouse_monitor_config(std::shared_ptr<RecordingTriggers> app,
                                                       const std::optional<MouseMonitorSettings>& settings) {
  stop_mouse_monitor_task();
  mouse_monitor_running_.store(false);
  if (!settings) {
    log::info(kLogTarget, "[Mouse] Mouse monitor stopped; no trigger or Total Recall observation needed");
    return {};
  }
  const auto mode =
      settings->trigger_actions_enabled ? MouseMonitorMode::TriggerAndObserve : MouseMonitorMode::ObserveOnly;
  if (auto started = start_mouse_monitor(std::move(app), settings->mouse_trigger, mode); !started) return started;
  mouse_monitor_running_.store(true);
  log::info(kLogTarget, "[Mouse] Mouse monitor running flag set to true (trigger_actions_enabled={})",
            settings->trigger_actions_enabled);
  return {};
}

void MouseTriggers::setup_mouse_monitor(std::shared_ptr<RecordingTriggers> app,
                                        const std::optional<MouseMonitorSettings>& settings) {
  if (mouse_monitor_running_.load()) {
    stop_mouse_monitor_task();
    mouse_monitor_running_.store(false);
  }
  Result<void> outcome;
  if (!settings) {
    log::info(kLogTarget, "[Mouse] Mouse monitor stopped; no trigger or Total Recall observation needed");
  } else {
    const auto mode =
        settings->trigger_actions_enabled ? MouseMonitorMode::TriggerAndObserve : MouseMonitorMode::ObserveOnly;
    outcome = start_mouse_monitor(std::move(app), settings->mouse_trigger, mode);
    if (outcome) {
      mouse_monitor_running_.store(true);
      log::info(kLogTarget, "[Mouse] Mouse monitor running flag set to true (trigger_actions_enabled={})",
                settings->trigger_actions_enabled);
    }
  }
  if (outcome) {
    log::debug(kLogTarget, "[Setup] Mouse monitor initialized successfully");
  } else {
    log::error(kLogTarget, "[Setup] Failed to initialize mouse monitor: {}", outcome.error());
  }
}

}  // namespace orvane::input
