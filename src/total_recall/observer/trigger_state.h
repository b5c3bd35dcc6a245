#pragma once
// The observer's own trigger choice: which of a window change, a click, a
// typing pause or a scroll stop fires for the target window in front, and
// how leaving the target applications forgets the window. Dated by tick
// times of the monotonic clock. Owned by the observer task; no lock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "total_recall/capture_trigger.h"

namespace orvane::total_recall {

using TickTime = std::chrono::steady_clock::time_point;

struct ObserverTriggerState {
  std::optional<std::string> window_key;
  std::optional<TickTime> last_capture_at;
  std::optional<TickTime> typing_at;
  std::optional<TickTime> scroll_at;
  std::optional<TickTime> click_at;
  std::optional<TickTime> left_at;  // since when the foreground is no target
  std::chrono::milliseconds cooldown{700};
  std::chrono::milliseconds typing_pause{700};
  std::chrono::milliseconds scroll_stop{350};
  std::chrono::milliseconds click_delay{200};
  bool typing_pending = false;
  bool scroll_pending = false;
  bool click_pending = false;
};

// Dates the drained input codes by this tick; code 1 and unknown codes do nothing.
void apply_recent_input(ObserverTriggerState& state, std::span<const std::uint8_t> codes, TickTime tick);

// A changed window key (stored) gives window_focus even within the cooldown;
// else, after the cooldown, a click, a typing pause, a scroll stop, in that
// order, each once.
std::optional<CaptureTrigger> next_observer_trigger(ObserverTriggerState& state, TickTime tick,
                                                    const std::string& window_key);

// Total Recall switched off: the window and the pending activity are forgotten.
void reset_trigger_state(ObserverTriggerState& state);

// The foreground is no target: from 3 whole seconds after the first such
// tick the window and the pending activity are forgotten, so coming back
// raises window_focus and nothing typed before leaving fires.
void note_foreground_left(ObserverTriggerState& state, TickTime tick);

}  // namespace orvane::total_recall
