#include "input/hook_state.h"

namespace orvane::input {

void FastAltPath::push(FastKeyEvent event) {
  if (event_lost.load()) {
    events_dropped.fetch_add(1);
    return;
  }
  if (!queue.bounded_push(event)) {
    events_dropped.fetch_add(1);
    event_lost.store(true);
  }
}

void FastAltPath::drain() {
  FastKeyEvent discarded;
  while (queue.pop(discarded)) {
  }
}

void FastAltPath::switch_off() {
  vk.store(0);
  down.store(false);
  event_lost.store(false);
  drain();
  enabled.store(false);
}

void HookState::begin_toggle(KeyTime at) {
  recording_active = true;
  active_mode = RecordingMode::toggle;
  toggle_started_at = at;
  combo_consumed = true;
}

bool HookState::toggle_stop_too_soon(KeyTime at) const {
  if (!toggle_started_at) return false;
  if (toggle_started_at->desktop_ms && at.desktop_ms)
    return static_cast<std::uint32_t>(*at.desktop_ms - *toggle_started_at->desktop_ms) < 500;
  return whole_ms(toggle_started_at->seen, at.seen) < 500;
}

void HookState::end_recording() {
  recording_active = false;
  active_mode = RecordingMode::none;
  pressed_keys.clear();
  passed_keys.clear();
  toggle_started_at.reset();
}

void HookState::end_recording_and_press() {
  end_recording();
  combo_started_at.reset();
  press_started_at.reset();
  long_press_fired = false;
}

std::uint64_t whole_ms(Instant from, Instant to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace orvane::input
