#pragma once
// What the keyboard and mouse triggers ask of the running application,
// answered from the shared states, the event bus and the recording gateway. Any
// thread, the hook threads included: nothing here waits longer than a copy
// under the configuration lock.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/foreign_calls.h"
#include "app/shared_states.h"
#include "config/state/shared_cells.h"
#include "core/events.h"
#include "input/recording_triggers.h"
#include "recording/recording_app.h"

namespace orvane::app {

class TotalRecallSystem;

// The recording session the triggers' start, stop and Escape requests go to,
// which outlives them; its calls pass through `door` (refused once it is closed).
struct RecordingDoor {
  recording::RecordingApp& app;
  ForeignCalls& door;
};

class StateRecordingTriggers : public input::RecordingTriggers {
 public:
  // `events` outlives this object. Without `recording` every request is
  // refused (logged); without `total_recall` the hooks' input and Enter
  // presses go nowhere.
  StateRecordingTriggers(SharedStates states, core::EventBus& events, std::optional<RecordingDoor> recording,
                         std::shared_ptr<TotalRecallSystem> total_recall = nullptr);

  bool request_start_recording(input::RecordingMode mode, input::RecordingRequestSource source) override;
  bool request_stop_recording(input::RecordingRequestSource source) override;
  bool handle_esc_cancel() override;

  bool is_recording() const override;
  input::RecordingMode recording_mode() const override;
  std::string last_trigger_source() const override;
  void set_last_trigger_source(std::string_view source) override;
  bool is_injecting_keys() const override;

  bool voice_agent_active() const override;
  bool claim_agent_cancel() override;
  Result<void> emit_agent_cancel_requested() override;
  // Sends "agent-approval-escape" with the card's approval id to the notification window.
  bool decline_waiting_card() override;

  config::HotkeyConfig hotkey_config() const override;
  bool total_recall_observation_enabled() const override;
  void push_recent_input_key(std::uint8_t code) override;
  void spawn_send_detection() override;

 private:
  SharedStates states_;
  core::EventBus& events_;
  std::optional<RecordingDoor> recording_;
  std::shared_ptr<TotalRecallSystem> total_recall_;
  // The card the last Escape declined, and when: the hook and the poll both see one press.
  struct DeclinedCard {
    std::string approval_id;
    std::chrono::steady_clock::time_point at;
  };
  config::Locked<DeclinedCard> declined_card_;
};

}  // namespace orvane::app
