#pragma once
// The mouse side of the triggers: the hook procedure that turns the
// configured buttons into recordings (separate press-hold and click-toggle
// buttons, or one button in dual mode), its long-press timer, and the mouse
// monitor's hook thread with its start, stop and apply.
#include <atomic>
#include <bitset>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "config/app_config.h"
#include "config/mouse_trigger.h"
#include "input/desktop_input.h"
#include "input/keyboard_triggers.h"
#include "input/owner_guard.h"

namespace orvane::input {

enum class MouseMonitorMode : std::uint8_t { TriggerAndObserve, ObserveOnly };
std::string_view mouse_monitor_mode_name(MouseMonitorMode mode);

// What the mouse monitor must run with; none from mouse_monitor_required
// when neither the trigger nor Total Recall observation needs it.
struct MouseMonitorSettings {
  bool trigger_actions_enabled;
  config::MouseTriggerConfig mouse_trigger;
  bool operator==(const MouseMonitorSettings&) const = default;
};

// Total Recall is on with its observation switch not off.
bool total_recall_observation_enabled(const config::AppConfig& config);
std::optional<MouseMonitorSettings> mouse_monitor_required(const config::AppConfig& config);

// "长按: 中键, 短按: 侧键1", or "未配置鼠标按键" without buttons.
std::string describe_mouse_trigger_buttons(const config::MouseTriggerConfig& config);

struct MouseTriggerState {
  bool hook_installed = false;
  std::shared_ptr<RecordingTriggers> app_handle;
  bool hook_thread_alive = false;
  std::chrono::milliseconds long_press_threshold{300};
  std::optional<Instant> press_started_at;
  std::bitset<5> pressed_buttons;  // by MouseButton code
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  bool trigger_actions_enabled = true;
  bool long_press_fired = false;  // a press-hold start was handed over for the press held now
  std::optional<config::MouseButton> recording_button = config::MouseButton::middle;
  std::optional<config::MouseButton> freemode_button = config::MouseButton::middle;
};

class MouseTriggers {
 public:
  // `keyboard` receives the focus of a long press; both outlive this.
  MouseTriggers(InputServices services, KeyboardTriggers& keyboard, MouseHookFactory make_hook);
  ~MouseTriggers();
  MouseTriggers(const MouseTriggers&) = delete;
  MouseTriggers& operator=(const MouseTriggers&) = delete;

  // Hook thread: one mouse event; true swallows it. Never waits for the mutex.
  bool mouse_trigger_hook(const MouseEvent& event);
  // The long-press timer's body once its 300 ms have passed.
  void mouse_dual_mode_timer(const std::shared_ptr<RecordingTriggers>& app, config::MouseButton button);
  // After stops that did not come from the hook, and after a cancel.
  void reset_mouse_trigger_state();

  // Starts a hook thread with the buttons; does not wait for the hook.
  Result<void> start_mouse_monitor(std::shared_ptr<RecordingTriggers> app, const config::MouseTriggerConfig& config,
                                   MouseMonitorMode mode);
  // Removes the hook, clears the buttons, wakes the hook thread and joins it.
  void stop_mouse_monitor_thread();
  void stop_mouse_monitor_task();
  // Stops, then starts again with the settings unless they are none.
  Result<void> apply_mouse_monitor_config(std::shared_ptr<RecordingTriggers> app,
                                          const std::optional<MouseMonitorSettings>& settings);
  // Start-up: as apply, logging its own outcome.
  void setup_mouse_monitor(std::shared_ptr<RecordingTriggers> app, const std::optional<MouseMonitorSettings>& settings);

  // True while the monitor is meant to run.
  std::atomic<bool>& mouse_monitor_running() { return mouse_monitor_running_; }
  MouseTriggerState snapshot();

 private:
  // The gateway calls one event decided, carried out after the mutex.
  struct Requests {
    std::optional<RecordingMode> start;
    bool stop = false;
  };
  void dual_mode_up(RecordingTriggers& app, Requests& requests);
  // Hands the requests to the trigger work; the caller holds no lock.
  void post(std::shared_ptr<RecordingTriggers> app, Requests requests);
  void hook_thread(std::shared_ptr<std::atomic<bool>> running, std::shared_ptr<MouseHook> hook);
  Instant now() const { return services_.clock->now_monotonic(); }

  InputServices services_;
  KeyboardTriggers& keyboard_;
  MouseHookFactory make_hook_;
  std::mutex mutex_;
  MouseTriggerState state_;
  std::shared_ptr<MouseHook> hook_;  // guarded by mutex_
  std::mutex lifecycle_mutex_;       // serialises start and stop
  std::thread hook_thread_;          // guarded by lifecycle_mutex_
  std::atomic<std::shared_ptr<RecordingTriggers>> observer_;  // recent input, read without the mutex
  std::atomic<bool> mouse_monitor_running_{false};
  OwnerGuard callbacks_guard_;  // timers and handed-over requests; declared last: closed first
};

}  // namespace orvane::input
