#include "input/recording_mode.h"

namespace orvane::input {

std::string_view recording_mode_name(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::none:
      return "None";
    case RecordingMode::press_hold:
      return "PressHold";
    case RecordingMode::toggle:
      return "Toggle";
  }
  return "None";
}

}  // namespace orvane::input
