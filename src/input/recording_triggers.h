#pragma once
// What the triggers ask of the rest of the application: the recording
// gateway's start, stop and ESC cancel, and the few pieces of shared state
// they read or write. The application implements it over its state; tests
// use a recording fake. Any thread may call it, the hook threads included,
// so implementations must not wait long.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/hotkey/hotkey_config.h"
#include "core/result.h"
#include "input/recording_mode.h"

namespace orvane::input {

// Who asks the gateway; the hook procedures and their timers say Hook, the
// keyboard poll thread Poll.
enum class RecordingRequestSource : std::uint8_t { Hook, Poll, UI, Timeout, System };

std::string_view request_source_name(RecordingRequestSource source);

// `TriggerSource` texts written before a start.
namespace trigger_source {
inline constexpr std::string_view kKeyboardPressHold = "keyboard_presshold";
inline constexpr std::string_view kKeyboardPressHoldAssistant = "keyboard_presshold_assistant";
inline constexpr std::string_view kKeyboardToggle = "keyboard_toggle";
inline constexpr std::string_view kKeyboardToggleAssistant = "keyboard_toggle_assistant";
inline constexpr std::string_view kKeyboardFreemodePressHold = "keyboard_freemode_presshold";
inline constexpr std::string_view kMousePressHold = "mouse_presshold";
inline constexpr std::string_view kMousePressHoldAssistant = "mouse_presshold_assistant";
inline constexpr std::string_view kMouseToggle = "mouse_toggle";
inline constexpr std::string_view kMouseToggleAssistant = "mouse_toggle_assistant";
inline constexpr std::string_view kMouse = "mouse";
}  // namespace trigger_source

// Recent-input codes for Total Recall's capture triggers.
inline constexpr std::uint8_t kRecentInputKey = 0;
inline constexpr std::uint8_t kRecentInputButton = 2;
inline constexpr std::uint8_t kRecentInputWheel = 3;

class RecordingTriggers {
 public:
  virtual ~RecordingTriggers() = default;

  // The recording gateway. Start and stop answer whether the request was accepted.
  virtual bool request_start_recording(RecordingMode mode, RecordingRequestSource source) = 0;
  virtual bool request_stop_recording(RecordingRequestSource source) = 0;
  // True when ESC cancel is enabled and a recording or its processing was
  // running; the cancel has then been started.
  virtual bool handle_esc_cancel() = 0;

  virtual bool is_recording() const = 0;
  virtual RecordingMode recording_mode() const = 0;
  virtual std::string last_trigger_source() const = 0;
  virtual void set_last_trigger_source(std::string_view source) = 0;
  // The application itself is typing or pasting.
  virtual bool is_injecting_keys() const = 0;

  // The voice assistant's agent run and its cancel request.
  virtual bool voice_agent_active() const = 0;
  // Sets the cancel request; false when it was already set.
  virtual bool claim_agent_cancel() = 0;
  virtual Result<void> emit_agent_cancel_requested() = 0;
  // The voice run's approval card, while one waits for its answer: asks the
  // card to decline itself (the run goes on with that answer). True when a
  // card waited; the hook's and the poll's sight of one press ask once.
  virtual bool decline_waiting_card() = 0;

  // A copy of the live hotkey settings.
  virtual config::HotkeyConfig hotkey_config() const = 0;
  // Total Recall observation, its recent-input buffer (never waits) and send detection.
  virtual bool total_recall_observation_enabled() const = 0;
  virtual void push_recent_input_key(std::uint8_t code) = 0;
  virtual void spawn_send_detection() = 0;
};

}  // namespace orvane::input
