/*
 * Gives a recording mode its event text and measures the time between two monotonic instants.
 */
#include "recording/session_types.h"

namespace orvane::recording {

std::string_view recording_mode_event_text(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::press_hold:
      return "press-hold";
    case RecordingMode::toggle:
      return "toggle";
    case RecordingMode::none:
      break;
  }
  return "none";
}

std::uint64_t elapsed_ms(MonotonicInstant from, MonotonicInstant to) {
  // Without this, a reversed pair would wrap to a huge unsigned value.
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace orvane::recording
