#include "total_recall/observer/trigger_state.h"

#include "total_recall/observer/capture_channels.h"

namespace orvane::total_recall {
namespace trigger_state {

bool quiet_for(const std::optional<TickTime>& since, TickTime tick, std::chrono::milliseconds quiet) {
  return since && tick - *since >= quiet;
}

void clear_pending(ObserverTriggerState& state) {
  state.typing_pending = false;
  state.scroll_pending = false;
  state.click_pending = false;
}

}  // namespace trigger_state

void apply_recent_input(ObserverTriggerState& state, std::span<const std::uint8_t> codes, TickTime tick) {
  for (const std::uint8_t code : codes) {
    switch (static_cast<RecentInputCode>(code)) {
      case RecentInputCode::key:
        state.typing_at = tick;
        state.typing_pending = true;
        break;
      case RecentInputCode::button:
        state.click_at = tick;
        state.click_pending = true;
        break;
      case RecentInputCode::wheel:
        state.scroll_at = tick;
        state.scroll_pending = true;
        break;
      default:
        break;
    }
  }
}

std::optional<CaptureTrigger> next_observer_trigger(ObserverTriggerState& state, TickTime tick,
                                                    const std::string& window_key) {
  if (state.window_key != window_key) {
    state.window_key = window_key;
    return CaptureTrigger::window_focus;
  }
  if (state.last_capture_at && tick - *state.last_capture_at < state.cooldown) return std::nullopt;
  if (state.click_pending && trigger_state::quiet_for(state.click_at, tick, state.click_delay)) {
    state.click_pending = false;
    return CaptureTrigger::click;
  }
  if (state.typing_pending && trigger_state::quiet_for(state.typing_at, tick, state.typing_pause)) {
    state.typing_pending = false;
    return CaptureTrigger::typing_pause;
  }
  if (state.scroll_pending && trigger_state::quiet_for(state.scroll_at, tick, state.scroll_stop)) {
    state.scroll_pending = false;
    return CaptureTrigger::scroll_stop;
  }
  return std::nullopt;
}

void reset_trigger_state(ObserverTriggerState& state) {
  state.window_key.reset();
  state.left_at.reset();
  trigger_state::clear_pending(state);
}

void note_foreground_left(ObserverTriggerState& state, TickTime tick) {
  if (!state.left_at) {
    state.left_at = tick;
    return;
  }
  if (std::chrono::duration_cast<std::chrono::seconds>(tick - *state.left_at).count() >= 3) {
    state.window_key.reset();
    trigger_state::clear_pending(state);
  }
}

}  // namespace orvane::total_recall
