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

std::uint64_t whole_ms(Instant from, Instant to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace orvane::input
