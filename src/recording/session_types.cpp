#include "recording/session_types.h"

#include <array>

namespace orvane::recording {

bool is_assistant_trigger_source(std::string_view trigger_source) {
  static constexpr std::array<std::string_view, 5> kAssistantSources{
      "mouse_toggle_assistant", "keyboard_toggle_assistant", "mouse_presshold_assistant",
      "keyboard_presshold_assistant", "keyboard_freemode_presshold"};
  for (std::string_view source : kAssistantSources) {
    if (source == trigger_source) return true;
  }
  return false;
}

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
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace orvane::recording
