#pragma once
// How a started recording ends: by releasing the trigger or by pressing it
// again. The triggers ask for one; the recording session keeps the current one.
#include <string_view>

namespace orvane::input {

enum class RecordingMode { none, press_hold, toggle };

// "None", "PressHold", "Toggle": the names the recording-mode query returns.
std::string_view recording_mode_name(RecordingMode mode);

}  // namespace orvane::input
